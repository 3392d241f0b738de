#pragma once

#include <memory>
#include <utility>

// The way back to an object that may be gone by the time work done for it
// ends (a job's delivery, a callback, a timer): the object holds a Lifeline
// to itself and hands out Refs; a Ref gives the object, or null once the
// object is destroyed or has cut the line with Renew (to drop what earlier
// work would still deliver). Refs may be copied and released on any thread;
// Get is asked on the thread that destroys the object (the window's).
template <typename T>
class Lifeline {
public:
    class Ref {
    public:
        Ref() = default;
        T* Get() const { return target ? *target : nullptr; }

    private:
        friend class Lifeline;
        explicit Ref(std::shared_ptr<T*> target) : target(std::move(target)) {}
        std::shared_ptr<T*> target;
    };

    explicit Lifeline(T* owner) : owner(owner), target(std::make_shared<T*>(owner)) {}
    ~Lifeline() { *target = nullptr; }
    Lifeline(const Lifeline&) = delete;
    Lifeline& operator=(const Lifeline&) = delete;

    Ref Get() const { return Ref(target); }
    // The Refs handed out so far reach nothing from now on.
    void Renew()
    {
        *target = nullptr;
        target = std::make_shared<T*>(owner);
    }

private:
    T* owner;
    std::shared_ptr<T*> target;
};
