/*
 * Observer lists and a per-thread registry of named subjects. Notify delivers to a copy of the
 * list, skipping null entries, or only counts the call while suspended.
 */
#include "KMCommon/common/Subject.h"

#include <memory>

CSubject::~CSubject() = default;

void CSubject::Attach(CObserver* observer)
{
    m_observers.push_back(observer);
}

void CSubject::Detach(CObserver* observer)
{
    m_observers.remove(observer);
}

void CSubject::Notify(void* data)
{
    if (m_suspendCount != 0) {
        // Counted only: Resume just lowers the suspend count and does not replay these
        // notifications.
        ++m_pendingCount;
        return;
    }
    // Copy: an observer may detach itself while being notified.
    std::list<CObserver*> observers = m_observers;
    for (CObserver* o : observers)
        if (o)
            o->Update(data);
}

namespace {
// thread_local gives each thread its own registry, and ReleaseInstance resets only the calling
// thread's.
thread_local std::unique_ptr<CSubjectManager> s_registry;
}

CSubjectManager* CSubjectManager::Instance()
{
    if (!s_registry)
        s_registry.reset(new CSubjectManager());
    return s_registry.get();
}

void CSubjectManager::ReleaseInstance()
{
    s_registry.reset();
}

CSubjectManager::~CSubjectManager() = default;

void CSubjectManager::Register(std::string name, CSubject* subject)
{
    m_subjects[name] = subject;
}

void CSubjectManager::UnRegister(std::string name)
{
    m_subjects.erase(name);
}

CSubject* CSubjectManager::GetSubject(std::string name)
{
    auto it = m_subjects.find(name);
    return it == m_subjects.end() ? nullptr : it->second;
}
