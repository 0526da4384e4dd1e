// Writer objects that stand in a movie's or a sprite's tag list, and the movie
// assembly that turns such a list into a SWF file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FSWFStream;
struct SRECT;

class FObj {
public:
    virtual ~FObj();
    virtual void WriteToSWFStream(FSWFStream* out) = 0;
    virtual bool IsShowFrame();
};

// Definition tags: tags that define a character with an ID.
class FDT : public FObj {
public:
    void WriteToSWFStream(FSWFStream* out) override;
    virtual unsigned short ID();
};

// Bytes spliced into the output as they are; the caller keeps them alive until
// the stream has been written out.
class FFragment : public FObj {
public:
    FFragment(const void* data, int size);
    void WriteToSWFStream(FSWFStream* out) override;

private:
    const void* m_data;
    int m_size;
};

class FObjCollection {
public:
    FObjCollection();
    ~FObjCollection();
    FObjCollection(const FObjCollection&) = delete;
    FObjCollection& operator=(const FObjCollection&) = delete;

    void AddFObj(FObj* obj);  // takes ownership

    // Next character ID for a new definition tag; the first after a reset is 1.
    static unsigned short Increment();
    static void ResetCharacterID() { characterID = 0; }

    void WriteToSWFStream(FSWFStream* out);
    static void WriteEndTag(FSWFStream* out);
    void CreateSprite(FSWFStream* out, long, long, unsigned long);

    // Assemble a whole movie. False when the output stream is not empty, when
    // compression fails, or (path forms) when the file cannot be written; a
    // failed path form leaves an existing file untouched.
    bool CreateMovie(FSWFStream* out, const SRECT& frame, float rate, unsigned char version, bool compress);
    bool CreateMovie(const char* path, const SRECT& frame, float rate, unsigned char version, bool compress);
    bool CreateMovie(const char* path, long width, long height, float rate, unsigned char version, bool compress);

    static void WriteFileHeader(unsigned char* dst, unsigned long length, unsigned char version, bool compressed);

    unsigned long FrameCount() const { return m_frameCount; }
    size_t ObjectCount() const { return m_objects.size(); }

    // When it points to a non-zero byte, writing stops after the current object.
    const volatile unsigned char* m_pCancel = nullptr;

    // Per thread: batch workers assemble movies beside the main thread.
    static thread_local unsigned short characterID;

private:
    bool Assemble(FSWFStream* out, long xmin, long ymin, long xmax, long ymax, float rate,
                  unsigned char version, bool compress);
    bool AssembleToFile(const char* path, long xmin, long ymin, long xmax, long ymax, float rate,
                        unsigned char version, bool compress);

    unsigned long m_frameCount = 0;
    std::vector<FObj*> m_objects;  // owned, deleted in list order
    std::vector<uint8_t> m_movie;  // body of the last movie; the output refers to it
};
