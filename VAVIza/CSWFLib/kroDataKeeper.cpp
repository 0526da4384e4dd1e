/*
 * Keeps one kroDataKeeper per thread in a thread_local pointer: Instance creates it on first use,
 * Current only looks, and ReleaseInstance destroys it along with its library. SetCurObj moves the
 * current clip to a sprite's timeline, selects its first layer and tells "ChangeCurMovieClip"
 * subscribers. kroDocVersionScope saves the version in its constructor and puts it back in its
 * destructor.
 */
#include "VAVIza/CSWFLib/kroDataKeeper.h"

#include "KMCommon/common/Subject.h"
#include "VAVIza/CSWFLib/kroLibrary.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroObj.h"

namespace {

thread_local std::unique_ptr<kroDataKeeper> t_keeper;

}  // namespace

struct kroDataKeeperHolder {
    // The constructor is private and this struct is its friend, so keepers are made only here,
    // through Instance.
    static kroDataKeeper* Make() { return new kroDataKeeper(); }
};

kroDataKeeper::kroDataKeeper() : m_pLibrary(std::make_unique<kroLibrary>()) {}

kroDataKeeper::~kroDataKeeper() { Clear(); }

kroDataKeeper* kroDataKeeper::Instance()
{
    if (!t_keeper) t_keeper.reset(kroDataKeeperHolder::Make());
    return t_keeper.get();
}

kroDataKeeper* kroDataKeeper::Current() { return t_keeper.get(); }

void kroDataKeeper::ReleaseInstance()
{
    // Unlinked first: destructors that look for the keeper meanwhile find none.
    std::unique_ptr<kroDataKeeper> old(t_keeper.release());
}

const kroSWFLibFactory* kroDataKeeper::GetFactory()
{
    static const kroSWFLibFactory factory;
    return &factory;
}

void kroDataKeeper::Clear()
{
    m_pCurMovieClip = nullptr;
    m_pLibrary.reset();
    m_nReserved = 0;
}

void kroDataKeeper::SetLibrary(std::unique_ptr<kroLibrary> library)
{
    m_pCurMovieClip = nullptr;
    m_pLibrary = std::move(library);
}

void kroDataKeeper::InitUniId(kroObj* obj) const
{
    if (!obj) return;
    obj->m_uniId = UniId{m_procId, m_docId, 0};
}

int kroDataKeeper::CheckDocVersion(unsigned short major, unsigned short minor) const
{
    // Major goes in the high 16 bits, so versions compare as one number: 2.4 is 0x20004 and 1.60
    // is 0x1003C, giving 1.
    const uint32_t mine = static_cast<uint32_t>(m_verMajor) << 16 | m_verMinor;
    const uint32_t other = static_cast<uint32_t>(major) << 16 | minor;
    return mine < other ? -1 : mine > other ? 1 : 0;
}

void kroDataKeeper::SetCurObj(kroObj* obj)
{
    if (!obj) {
        // A null object clears m_curObj but leaves m_pCurMovieClip as it was, so the notice below
        // still goes out.
        m_curObj = 0;
    } else if (obj->IsGObjInstanceOf(kroFamilySprite)) {
        m_pCurMovieClip = static_cast<kroSprite*>(obj)->m_pMovieClip.get();
    } else if (obj->IsGObjInstanceOf(kroTypeButton)) {
        // Buttons join the model with their own class; until then they have no timeline here.
    }
    // Layer 0 is selected, or -1 when the timeline has no layers.
    if (m_pCurMovieClip) m_pCurMovieClip->m_curLayer = m_pCurMovieClip->m_layerList.empty() ? -1 : 0;
    if (CSubject* subject = CSubjectManager::Instance()->GetSubject("ChangeCurMovieClip")) subject->Notify(nullptr);
}

kroDocVersionScope::kroDocVersionScope(kroDocVersion v)
{
    kroDataKeeper* keeper = kroDataKeeper::Instance();
    m_major = keeper->m_verMajor;
    m_minor = keeper->m_verMinor;
    keeper->SetDocVersion(v);
}

// Goes through Instance, so if the keeper was released in the meantime, a new keeper gets the
// saved version.
kroDocVersionScope::~kroDocVersionScope() { kroDataKeeper::Instance()->SetDocVersion({m_major, m_minor}); }
