#pragma once

#include <optional>
#include <utility>

namespace lumaro::core {

// How an operation on the station table ended: it went through; another program held
// the station database locked (the file is sound, and the same step can be tried again
// once the lock has ended); or the database could not be used.
enum class StationOutcome { Done, Locked, Failed };

// The outcome of an operation that gives no value. True when it went through.
class StationStatus {
public:
    StationStatus() = default;
    StationStatus(StationOutcome outcome) : m_outcome(outcome) {}

    StationOutcome outcome() const { return m_outcome; }
    bool ok() const { return m_outcome == StationOutcome::Done; }
    bool locked() const { return m_outcome == StationOutcome::Locked; }
    explicit operator bool() const { return ok(); }

private:
    StationOutcome m_outcome = StationOutcome::Done;
};

// The value an operation read, or why there is none.
template <typename T>
class StationResult : public StationStatus {
public:
    StationResult(T value) : m_value(std::move(value)) {}
    // A failure: Locked, or Failed (which Done without a value also stands for).
    StationResult(StationOutcome failure)
        : StationStatus(failure == StationOutcome::Locked ? failure : StationOutcome::Failed)
    {
    }

    bool has_value() const { return m_value.has_value(); }
    const T &operator*() const & { return *m_value; }
    T &operator*() & { return *m_value; }
    T &&operator*() && { return std::move(*m_value); }
    const T *operator->() const { return &*m_value; }
    T *operator->() { return &*m_value; }

private:
    std::optional<T> m_value;
};

}  // namespace lumaro::core
