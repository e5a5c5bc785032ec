#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <typeindex>

namespace lumaro::core {

// Every window exists once for the whole run and is reached through that one instance.
// Touching a window that is not loaded yet loads it: get<T>() creates it through the
// factory that the program registered for T (the main window's wiring does that), so
// lower layers can reach a window without knowing how it is built.
class Windows {
public:
    template <class T>
    static void setFactory(std::function<T *()> factory)
    {
        factories()[typeid(T)] = [factory = std::move(factory)]() -> QObject * { return factory(); };
    }

    // The window, loaded on first touch; nullptr when no factory is registered.
    template <class T>
    static T *get()
    {
        QPointer<QObject> &slot = instances()[typeid(T)];
        if (!slot) {
            auto it = factories().find(typeid(T));
            if (it == factories().end())
                return nullptr;
            slot = it->second();
        }
        return static_cast<T *>(slot.data());
    }

    // The window only when it is already loaded; never loads it.
    template <class T>
    static T *loaded()
    {
        auto it = instances().find(typeid(T));
        return it == instances().end() ? nullptr : static_cast<T *>(it->second.data());
    }

    // Registers a window created elsewhere as the one instance of its type.
    template <class T>
    static void adopt(T *window)
    {
        instances()[typeid(T)] = window;
    }

    // Forgets every factory and instance (the windows themselves are owned elsewhere).
    static void reset()
    {
        factories().clear();
        instances().clear();
    }

private:
    static std::map<std::type_index, std::function<QObject *()>> &factories();
    static std::map<std::type_index, QPointer<QObject>> &instances();
};

}  // namespace lumaro::core
