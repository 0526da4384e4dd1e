// Named notifications between the parts of the application: observers
// register a callback for a name, and a post calls them synchronously on the
// posting thread, in the order they registered.
//
// - An observer added while a post runs is not called by that post; one
//   removed while a post runs is not called afterwards; observers may post.
// - No lock is held while an observer runs. Removing an observer returns only
//   when no call to it runs on another thread, so its owner may be destroyed
//   right after (a call on the removing thread itself, e.g. an observer that
//   removes itself, is not waited for).
// - Two observers that remove each other from inside their own calls on two
//   threads would wait for each other; do not do that.
#pragma once

#include <any>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vex::platform {

struct Notification {
    std::string name;
    std::any object;  // empty when the post gave none
};

using NotificationHandler = std::function<void(const Notification&)>;

class NotificationCenter;

// Removes its registration when it dies (or on Reset).
class ObserverToken {
public:
    ObserverToken() = default;
    ObserverToken(NotificationCenter* center, uint64_t id) : m_center(center), m_id(id) {}
    ObserverToken(ObserverToken&& other) noexcept { *this = std::move(other); }
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken() { Reset(); }

    void Reset();
    explicit operator bool() const { return m_center != nullptr; }

private:
    NotificationCenter* m_center = nullptr;
    uint64_t m_id = 0;
};

class NotificationCenter {
public:
    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The application's one centre; lives until the process ends.
    static NotificationCenter& DefaultCenter();

    // Registers `handler` for `name` (an empty name: every notification) on
    // behalf of `observer`, an identity used only for removal (usually `this`).
    // Answers the registration's id.
    uint64_t AddObserver(const void* observer, const std::string& name, NotificationHandler handler);
    // The same with a token that removes the registration when it dies.
    [[nodiscard]] ObserverToken Observe(const std::string& name, NotificationHandler handler);

    // Removes the observer's registrations for `name`, or all of them.
    void RemoveObserver(const void* observer, const std::string& name);
    void RemoveObserver(const void* observer);
    void RemoveRegistration(uint64_t id);

    void Post(const std::string& name, std::any object = {});
    void Post(const Notification& note);

    size_t ObserverCount() const;

private:
    struct Registration;
    template <typename Match>
    void RemoveWhere(Match match);

    mutable std::mutex m_mutex;
    std::condition_variable m_callEnded;
    std::vector<std::shared_ptr<Registration>> m_registrations;  // in registration order
    uint64_t m_nextId = 1;
};

// Records every post of the given names (or of every name) on a centre, from
// any thread; for tests.
class NotificationRecorder {
public:
    struct Post {
        std::string name;
        std::any object;
        std::thread::id thread;
    };

    explicit NotificationRecorder(NotificationCenter& center = NotificationCenter::DefaultCenter(),
                                  const std::vector<std::string>& names = {});
    ~NotificationRecorder();
    NotificationRecorder(const NotificationRecorder&) = delete;
    NotificationRecorder& operator=(const NotificationRecorder&) = delete;

    std::vector<Post> Posts() const;
    std::vector<std::string> Names() const;
    size_t Count(const std::string& name) const;
    void Clear();

private:
    NotificationCenter& m_center;
    mutable std::mutex m_mutex;
    std::vector<Post> m_posts;
};

}  // namespace vex::platform
