// Named progress subjects: long operations notify the subject registered
// under a name ("ImportSWF", "CreateMovie", ...) when someone listens.
#pragma once

#include <list>
#include <map>
#include <string>

class CObserver {
public:
    virtual ~CObserver() = default;
    virtual void Update(void* data) = 0;
};

class CSubject {
public:
    CSubject() = default;
    virtual ~CSubject();
    virtual void Attach(CObserver* observer);
    // Removes every entry equal to `observer`.
    virtual void Detach(CObserver* observer);
    // Calls Update on each observer in attach order, unless suspended.
    virtual void Notify(void* data);

    // While suspended, notifications are counted instead of delivered.
    void Suspend() { ++m_suspendCount; }
    void Resume() { if (m_suspendCount) --m_suspendCount; }
    unsigned PendingCount() const { return m_pendingCount; }

    std::list<CObserver*> m_observers;  // not owned
    unsigned m_suspendCount = 0;
    unsigned m_pendingCount = 0;
};

// Registry of named subjects. There is one registry per thread: batch workers
// parse movies beside the main thread, and a registry shared without a lock
// (or deleted by one thread's parser while another uses it) is not safe.
// Subjects stay owned by whoever registered them; the registry never deletes
// them, so a subject on the caller's stack is fine.
class CSubjectManager {
public:
    // This thread's registry, created empty on first use.
    static CSubjectManager* Instance();
    // Drops this thread's registry (registered subjects are not deleted).
    static void ReleaseInstance();

    virtual ~CSubjectManager();
    // Maps `name` to `subject`; an earlier subject of that name is replaced.
    virtual void Register(std::string name, CSubject* subject);
    virtual void UnRegister(std::string name);
    // The registered subject, or null.
    virtual CSubject* GetSubject(std::string name);

private:
    CSubjectManager() = default;
    std::map<std::string, CSubject*> m_subjects;
};
