// The movie model's context: the current library, the document version that
// selects the stream layouts, and the movie clip being edited.
//
// One keeper per thread: a batch worker converting a movie has its own
// library beside the main thread's. Process-wide state that the conversions
// share (importer options, engine statics, the font engine) is guarded by the
// conversion lock, which every import-based conversion holds from installing
// its library to ReleaseInstance.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

class kroLibrary;
class kroMovieClip;
class kroObj;
class kroSWFLibFactory;

// Document versions (major, minor) of the stream layouts.
struct kroDocVersion {
    uint8_t major;
    uint8_t minor;
};
inline constexpr kroDocVersion kroDocVer_1_0{1, 0};
inline constexpr kroDocVersion kroDocVer_1_5{1, 5};
inline constexpr kroDocVersion kroDocVer_1_60{1, 60};
inline constexpr kroDocVersion kroDocVer_1_61{1, 61};
inline constexpr kroDocVersion kroDocVer_2_0{2, 0};
inline constexpr kroDocVersion kroDocVer_2_01{2, 1};
inline constexpr kroDocVersion kroDocVer_2_02{2, 2};
// The layout every writer writes.
inline constexpr kroDocVersion kroDocVer_Current{2, 4};

class kroDataKeeper {
public:
    // This thread's keeper, created on first use.
    static kroDataKeeper* Instance();
    // This thread's keeper when there is one (never creates it).
    static kroDataKeeper* Current();
    // Deletes this thread's keeper and its library.
    static void ReleaseInstance();
    // The key factory; exists for the life of the program.
    static const kroSWFLibFactory* GetFactory();

    ~kroDataKeeper();
    kroDataKeeper(const kroDataKeeper&) = delete;
    kroDataKeeper& operator=(const kroDataKeeper&) = delete;

    // Deletes the library.
    void Clear();
    kroLibrary* GetLibrary() const { return m_pLibrary.get(); }
    // Installs a library (the keeper owns it; the old one is deleted).
    void SetLibrary(std::unique_ptr<kroLibrary> library);

    void InitUniId(kroObj* obj) const;
    // -1 when the keeper's version is lower than (major, minor), 0 equal, 1 higher.
    int CheckDocVersion(unsigned short major, unsigned short minor) const;
    int CheckDocVersion(kroDocVersion v) const { return CheckDocVersion(v.major, v.minor); }
    void SetDocVersion(kroDocVersion v) { m_verMajor = v.major; m_verMinor = v.minor; }
    // The timeline of a sprite or button becomes the current clip.
    void SetCurObj(kroObj* obj);

    std::unique_ptr<kroLibrary> m_pLibrary;
    kroMovieClip* m_pCurMovieClip = nullptr;  // not owned
    uint32_t m_curObj = 0;
    uint32_t m_nReserved = 0;
    uint8_t m_verMajor = kroDocVer_Current.major;
    uint8_t m_verMinor = kroDocVer_Current.minor;

    static const uint32_t m_procId = 0;
    static const uint32_t m_docId = 0;

private:
    kroDataKeeper();
    friend struct kroDataKeeperHolder;
};

// Held by a conversion from installing its library to ReleaseInstance.
// Recursive, so an entry point that calls another does not deadlock.
std::recursive_mutex& kroConversionMutex();
class kroConversionGuard {
public:
    kroConversionGuard() : m_lock(kroConversionMutex()) {}

private:
    std::lock_guard<std::recursive_mutex> m_lock;
};

// Restores the keeper's document version when it goes (tests and readers of
// older documents set one for a while).
class kroDocVersionScope {
public:
    explicit kroDocVersionScope(kroDocVersion v);
    ~kroDocVersionScope();
    kroDocVersionScope(const kroDocVersionScope&) = delete;
    kroDocVersionScope& operator=(const kroDocVersionScope&) = delete;

private:
    uint8_t m_major, m_minor;
};
