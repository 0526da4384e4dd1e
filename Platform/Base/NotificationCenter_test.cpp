/*
 * Checks call order and re-entrancy through a table of scenarios, delivery of objects by name,
 * token and recorder lifetimes and which thread runs a handler. It also checks that removal waits
 * for a call running on another thread and is not blocked by a handler that threw. Each test
 * builds its own centre, except the last, which checks that DefaultCenter answers one object.
 */
#include "Platform/Base/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace vex::platform {
namespace {

// Observers "a", "b", "c" (in that order) each log their letter on "N"; a
// scenario also gives one of them an extra action run during its call.
struct Scenario {
    const char* name;
    // 0 matches no observer's letter, so in that scenario nothing acts.
    char actor;            // whose call runs the action
    const char* action;    // see Run()
    const char* firstPost;   // letters logged by the first post
    const char* secondPost;  // by a second post of "N"
};

// Traces: in "removes a later one", a removes c during the first post, so c's copied registration
// is skipped as removed, giving "ab". In "posts a nested M", a's call posts M and b's M observer
// logs M before the outer post reaches b, giving "aMbc"; m_acted keeps the second post plain.
const Scenario kScenarios[] = {
    {"plain order", 0, "", "abc", "abc"},
    {"adds an observer during the post", 'a', "add d", "abc", "abcd"},
    {"removes itself", 'b', "remove b", "abc", "ac"},
    {"removes a later one", 'a', "remove c", "ab", "ab"},
    {"removes an earlier one", 'c', "remove a", "abc", "bc"},
    {"posts a nested M", 'a', "post M", "aMbc", "abc"},
    {"removes every registration of an observer", 'a', "remove-all b", "ac", "ac"},
};

class Actors {
public:
    Actors(NotificationCenter& center, const Scenario& s) : m_center(center), m_s(s)
    {
        // Registration order a, b, c is the order the expected strings assume.
        for (char c : std::string("abc"))
            Add(c);
        // b also observes M, so "remove-all b" removes two registrations.
        m_center.AddObserver(&m_ids['b'], "M", [this](const Notification&) { m_log += 'M'; });
    }
    ~Actors()
    {
        // Removes every identity, so the centre, which outlives this object in the test, keeps no
        // handler that points at it.
        for (auto& [c, id] : m_ids)
            m_center.RemoveObserver(&id);
    }
    std::string Post()
    {
        m_log.clear();
        m_center.Post("N");
        return m_log;
    }

private:
    void Add(char c)
    {
        // The observer identity is the address of the map entry; std::map never moves its
        // elements, so the address stays valid after "add d" inserts.
        m_center.AddObserver(&m_ids[c], "N", [this, c](const Notification&) {
            m_log += c;
            // m_acted limits the action to the first call, so the second post shows only its
            // lasting effect.
            if (c == m_s.actor && !m_acted) {
                m_acted = true;
                Act(m_s.action);
            }
        });
    }
    void Act(const std::string& action)
    {
        // The target is the last letter of the action, e.g. 'b' for "remove b".
        const char target = action.empty() ? 0 : action.back();
        // rfind with position 0 tests whether the action starts with the prefix.
        if (action.rfind("add ", 0) == 0)
            Add(target);
        else if (action.rfind("remove-all ", 0) == 0)
            m_center.RemoveObserver(&m_ids[target]);
        else if (action.rfind("remove ", 0) == 0)
            m_center.RemoveObserver(&m_ids[target], "N");
        else if (action == "post M")
            m_center.Post("M");
    }

    NotificationCenter& m_center;
    const Scenario& m_s;
    std::map<char, int> m_ids;  // addresses serve as observer identities
    std::string m_log;
    bool m_acted = false;
};

TEST(NotificationCenter, OrderAndReentrancy)
{
    for (const Scenario& s : kScenarios) {
        // A fresh centre per scenario, so no registration carries over.
        NotificationCenter center;
        Actors actors(center, s);
        EXPECT_EQ(actors.Post(), s.firstPost) << s.name;
        EXPECT_EQ(actors.Post(), s.secondPost) << s.name;
    }
}

TEST(NotificationCenter, ObjectsAndNamesReachTheRightObservers)
{
    NotificationCenter center;
    std::vector<std::string> seen;
    auto token = center.Observe("NewResourceTreeNotification", [&](const Notification& n) {
        // A post without an object arrives with an empty std::any.
        seen.push_back(n.object.has_value() ? std::any_cast<std::string>(n.object) : "(none)");
    });
    int dictionaryValue = 0;
    auto token2 = center.Observe("noteFlvInfoValue", [&](const Notification& n) {
        // any_cast throws if the posted object has another type, which would fail the test.
        dictionaryValue = std::any_cast<std::map<std::string, int>>(n.object).at("tt");
    });
    center.Post("NewResourceTreeNotification", std::string("/m/a.swf"));
    center.Post("NewResourceTreeNotification");
    // Not delivered: neither observer is registered for this name.
    center.Post("SomethingElse", std::string("/m/b.swf"));
    center.Post("noteFlvInfoValue", std::map<std::string, int>{{"tt", 29}});
    EXPECT_EQ(seen, (std::vector<std::string>{"/m/a.swf", "(none)"}));
    EXPECT_EQ(dictionaryValue, 29);
}

TEST(NotificationCenter, TokenRemovesOnDestruction)
{
    NotificationCenter center;
    int calls = 0;
    {
        ObserverToken token = center.Observe("N", [&](const Notification&) { ++calls; });
        center.Post("N");
        // The moved-from token is emptied, so only moved removes the registration at the end of
        // the block.
        ObserverToken moved = std::move(token);
        center.Post("N");
    }
    center.Post("N");
    // Two calls, both from posts inside the block; the post after it finds no registration.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(center.ObserverCount(), 0u);
}

TEST(NotificationCenter, RecorderSeesPostsOfEveryThread)
{
    NotificationCenter center;
    // One registration per name; C is posted on the worker but not recorded.
    NotificationRecorder recorder(center, {"A", "B"});
    center.Post("A", 1);
    std::thread::id worker;
    std::thread t([&] {
        worker = std::this_thread::get_id();
        center.Post("B");
        center.Post("C");
    });
    // join makes the worker's writes, worker included, visible before the checks.
    t.join();
    EXPECT_EQ(recorder.Names(), (std::vector<std::string>{"A", "B"}));
    auto posts = recorder.Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(std::any_cast<int>(posts[0].object), 1);
    EXPECT_EQ(posts[0].thread, std::this_thread::get_id());
    EXPECT_EQ(posts[1].thread, worker);

    // No names: records every post, while recorder still takes only A and B.
    NotificationRecorder everything(center);
    center.Post("Z");
    EXPECT_EQ(everything.Count("Z"), 1u);
    EXPECT_EQ(recorder.Count("Z"), 0u);
}

TEST(NotificationCenter, WorkerPostRunsOnTheWorker)
{
    NotificationCenter center;
    std::thread::id ranOn;
    auto token = center.Observe("AfterMultiExportThread",
                                [&](const Notification&) { ranOn = std::this_thread::get_id(); });
    std::thread::id worker;
    std::thread t([&] {
        worker = std::this_thread::get_id();
        // Post runs handlers on the calling thread, here the worker.
        center.Post("AfterMultiExportThread");
    });
    t.join();
    EXPECT_EQ(ranOn, worker);
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(NotificationCenter, RemovalWaitsForACallRunningElsewhere)
{
    NotificationCenter center;
    std::promise<void> entered;
    std::atomic<bool> release{false};
    std::atomic<bool> callEnded{false};
    int owner = 0;
    // Holds its call open until release, so the remover finds a call running on another thread.
    center.AddObserver(&owner, "N", [&](const Notification&) {
        entered.set_value();
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        callEnded = true;
    });
    std::thread poster([&] { center.Post("N"); });
    // Waits until the handler has started, so the removal below overlaps the running call.
    entered.get_future().wait();

    std::atomic<bool> removed{false};
    std::thread remover([&] {
        center.RemoveObserver(&owner);
        removed = true;
        // Removal may only return after the handler's call has ended.
        EXPECT_TRUE(callEnded);
    });
    // The remover must still be waiting while the call runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A timing check: it can only show that the remover has not returned within the sleep.
    EXPECT_FALSE(removed);
    release = true;
    remover.join();
    poster.join();
    EXPECT_TRUE(removed);
    EXPECT_EQ(center.ObserverCount(), 0u);
}

TEST(NotificationCenter, ObserverThatThrowsLeavesTheCentreUsable)
{
    NotificationCenter center;
    int owner = 0;
    center.AddObserver(&owner, "N", [](const Notification&) { throw std::runtime_error("x"); });
    // The throw leaves Post through CallEnd, which must erase the running entry.
    EXPECT_THROW(center.Post("N"), std::runtime_error);
    // Would wait forever if the failed call were still counted as running.
    std::thread t([&] { center.RemoveObserver(&owner); });
    // The removal runs on a second thread because entries of the removing thread itself are never
    // waited for; join returns only if no leftover entry blocked it.
    t.join();
    EXPECT_EQ(center.ObserverCount(), 0u);
}

TEST(NotificationCenter, DefaultCenterIsOne)
{
    // Both calls answer the same centre, created on first use.
    EXPECT_EQ(&NotificationCenter::DefaultCenter(), &NotificationCenter::DefaultCenter());
}

}  // namespace
}  // namespace vex::platform
