/*
 * Keeps a list of handler registrations in registration order, and Post calls the matching ones
 * synchronously on the posting thread. Post copies the matching shared registrations under the
 * mutex. For each one it then re-checks the removed flag and records the calling thread in running
 * before calling the handler with no lock held. Removal marks registrations removed and drops them
 * from the list under the same mutex, then waits on m_callEnded until no other thread is still
 * inside one of their calls. ObserverToken and NotificationRecorder register when made and remove
 * when destroyed.
 */
#include "Platform/Base/NotificationCenter.h"

#include <algorithm>

namespace vex::platform {

// Shared between the list and any Post that copied it, so a registration removed while a post runs
// stays alive until that post is done with it.
struct NotificationCenter::Registration {
    // Assigned under the mutex from m_nextId, which starts at 1, so the 0 held by an empty token
    // is never a real id.
    uint64_t id;
    const void* observer;
    std::string name;  // empty: every name
    NotificationHandler handler;
    // Guarded by the centre's mutex.
    bool removed = false;
    std::vector<std::thread::id> running;  // one entry per call in progress
};

// The self check matters: without it, Reset would remove the very registration being kept.
ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept
{
    if (this != &other) {
        // Drops whatever this token held before taking over the other's; the source is then
        // emptied so its destructor removes nothing.
        Reset();
        m_center = other.m_center;
        m_id = other.m_id;
        other.m_center = nullptr;
        other.m_id = 0;
    }
    return *this;
}

void ObserverToken::Reset()
{
    // A token that is empty or already reset has a null centre, so a second Reset, or the
    // destructor after a move, does nothing.
    if (m_center)
        m_center->RemoveRegistration(m_id);
    m_center = nullptr;
    m_id = 0;
}

NotificationCenter& NotificationCenter::DefaultCenter()
{
    // Never destroyed: observers in other static objects may still remove
    // themselves while the process ends.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

uint64_t NotificationCenter::AddObserver(const void* observer, const std::string& name,
                                         NotificationHandler handler)
{
    // Allocation and the handler move happen before locking; only the id and the push share the
    // lock, so ids rise in the same order as the list.
    auto reg = std::make_shared<Registration>();
    reg->observer = observer;
    reg->name = name;
    reg->handler = std::move(handler);
    std::lock_guard<std::mutex> lock(m_mutex);
    reg->id = m_nextId++;
    m_registrations.push_back(std::move(reg));
    return m_registrations.back()->id;
}

ObserverToken NotificationCenter::Observe(const std::string& name, NotificationHandler handler)
{
    // A null observer is never matched by either RemoveObserver, so only the returned token,
    // through RemoveRegistration, removes this registration.
    const uint64_t id = AddObserver(nullptr, name, std::move(handler));
    return ObserverToken(this, id);
}

template <typename Match>
void NotificationCenter::RemoveWhere(Match match)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    std::vector<std::shared_ptr<Registration>> gone;
    // stable_partition keeps the survivors in registration order, which is the order Post calls
    // them in; the matches end up from keep onward.
    auto keep = std::stable_partition(m_registrations.begin(), m_registrations.end(),
                                      [&](const auto& r) { return !match(*r); });
    for (auto it = keep; it != m_registrations.end(); ++it) {
        (*it)->removed = true;
        // The shared pointers in gone keep each registration, and its running list, alive for the
        // wait below.
        gone.push_back(std::move(*it));
    }
    m_registrations.erase(keep, m_registrations.end());
    if (gone.empty())
        return;
    // Calls on this thread are further up our own stack: waiting for them
    // would never end.
    const std::thread::id self = std::this_thread::get_id();
    // wait releases the mutex while blocked and rechecks after each notify. Example: thread A is
    // inside the call, so running is {A}; thread B, removing it, waits until A's CallEnd erases A
    // and notifies.
    m_callEnded.wait(lock, [&] {
        for (const auto& r : gone) {
            for (std::thread::id t : r->running) {
                if (t != self)
                    return false;
            }
        }
        return true;
    });
}

// A null observer stands for the token registrations, which only their
// tokens remove.
void NotificationCenter::RemoveObserver(const void* observer, const std::string& name)
{
    if (!observer)
        return;
    RemoveWhere([&](const Registration& r) { return r.observer == observer && r.name == name; });
}

void NotificationCenter::RemoveObserver(const void* observer)
{
    if (!observer)
        return;
    RemoveWhere([&](const Registration& r) { return r.observer == observer; });
}

void NotificationCenter::RemoveRegistration(uint64_t id)
{
    // An id already removed matches nothing and returns at once without waiting.
    RemoveWhere([&](const Registration& r) { return r.id == id; });
}

void NotificationCenter::Post(const std::string& name, std::any object)
{
    Post(Notification{name, std::move(object)});
}

void NotificationCenter::Post(const Notification& note)
{
    // The copy is taken under the lock, so a registration added by a handler during this post is
    // not in it.
    std::vector<std::shared_ptr<Registration>> targets;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& r : m_registrations) {
            // An empty registered name matches every posted name.
            if (r->name.empty() || r->name == note.name)
                targets.push_back(r);
        }
    }
    const std::thread::id self = std::this_thread::get_id();
    for (const auto& r : targets) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Removed after the copy was taken, possibly by an earlier handler of this same post:
            // skipped.
            if (r->removed)
                continue;
            // One entry per call, so a handler that posts again on the same thread adds a second
            // entry for that thread.
            r->running.push_back(self);
        }
        // Ends the call's record also when the observer throws.
        struct CallEnd {
            NotificationCenter* center;
            Registration* reg;
            std::thread::id self;
            ~CallEnd()
            {
                {
                    std::lock_guard<std::mutex> lock(center->m_mutex);
                    // Erases only one entry for this thread, leaving any outer nested call on the
                    // same thread still recorded.
                    auto it = std::find(reg->running.begin(), reg->running.end(), self);
                    if (it != reg->running.end())
                        reg->running.erase(it);
                }
                // Sent after unlocking; every waiting remover rechecks its own registrations.
                center->m_callEnded.notify_all();
            }
        } end{this, r.get(), self};
        // No lock is held here, so the handler may post, add or remove. If it throws, CallEnd
        // still runs, the exception leaves Post and the remaining targets are not called.
        r->handler(note);
    }
}

size_t NotificationCenter::ObserverCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts every live registration, token ones included.
    return m_registrations.size();
}

NotificationRecorder::NotificationRecorder(NotificationCenter& center,
                                           const std::vector<std::string>& names)
    : m_center(center)
{
    // Captures this; the destructor's removal waits for calls on other threads, so none runs after
    // the recorder is gone.
    auto record = [this](const Notification& note) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_posts.push_back({note.name, note.object, std::this_thread::get_id()});
    };
    // No names: one registration with the empty name, which matches every post.
    if (names.empty()) {
        m_center.AddObserver(this, std::string(), record);
        return;
    }
    // One registration per listed name; a name listed twice is recorded twice for each post.
    for (const std::string& name : names)
        m_center.AddObserver(this, name, record);
}

NotificationRecorder::~NotificationRecorder()
{
    m_center.RemoveObserver(this);
}

std::vector<NotificationRecorder::Post> NotificationRecorder::Posts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy taken under the lock, so callers can read it while other threads keep
    // posting.
    return m_posts;
}

std::vector<std::string> NotificationRecorder::Names() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> names;
    for (const Post& p : m_posts)
        names.push_back(p.name);
    return names;
}

size_t NotificationRecorder::Count(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<size_t>(
        std::count_if(m_posts.begin(), m_posts.end(), [&](const Post& p) { return p.name == name; }));
}

void NotificationRecorder::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_posts.clear();
}

}  // namespace vex::platform
