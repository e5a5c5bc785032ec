/*
 * Keeps the factory and instance maps as function-local statics, built on first use and shared by
 * all Windows templates.
 */
#include "app/core/Windows.h"

namespace lumaro::core {

std::map<std::type_index, std::function<QObject *()>> &Windows::factories()
{
    static std::map<std::type_index, std::function<QObject *()>> map;
    return map;
}

std::map<std::type_index, QPointer<QObject>> &Windows::instances()
{
    static std::map<std::type_index, QPointer<QObject>> map;
    return map;
}

}  // namespace lumaro::core
