// The ActionScript 1/2 of one place in a movie (a frame, a button, a placed
// sprite's clip events, a sprite's init actions): the bytecode blocks as
// imported, the source text made of them, and whether they define an
// ActionScript 2 class.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "VAVIza/CSWFLib/kroActionTags.h"
#include "VAVIza/CSWFLib/kroObj.h"

class FObjCollection;
class FDTSprite;
class FCTPlaceObject2;
class FDTDefineButton2;

// Action kinds, shared with the script segments.
enum : uint8_t {
    actionSegFrame = 1,   // DoAction blocks of one frame
    actionSegButton = 2,  // button condition actions, one block per record
    actionSegSprite = 3,  // clip-event actions, one block per record
    actionSegInit = 4,    // DoInitAction blocks of a sprite
};

// One bytecode block: a complete action list with its end byte.
struct BinActionSeg {
    std::vector<uint8_t> data;
    // Kind 2: the condition word; kind 3: the clip-event flags; else 0.
    uint32_t flags = 0;
    uint8_t keyCode = 0;        // kind 3 with the key-press flag
    bool isInitAction = false;  // the body of a DoInitAction tag
    uint32_t Size() const { return static_cast<uint32_t>(data.size()); }
};

class kroAction : public kroComponent {
public:
    kroAction();

    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;
    bool ReadFromBinStream_1_0(iBinStream& s);
    bool ReadFromBinStream_cur(iBinStream& s);
    // Appends deep copies of the blocks to target's lists.
    int Copy(kroObj* target) const override;
    kroObj* Clone() const override;

    // Import mode: some block; source mode: some source text.
    bool HasAction() const;
    bool IsAS20Class() const { return m_isAS20Class; }
    std::string GetAS20ClassName() const { return m_AS20ClassName; }
    // The list generation uses: compiled blocks in source mode, else the imported ones.
    const std::list<BinActionSeg>& ActiveBlocks() const { return m_useSourceCode ? m_compiledBlocks : m_codeBlocks; }
    std::list<BinActionSeg>& ActiveBlocks() { return m_useSourceCode ? m_compiledBlocks : m_codeBlocks; }

    // Packing of the active list: kinds 1 and 4 the bytes one after another;
    // kind 2 per block u16 (size + 2), u16 condition, bytes; kind 3 per block
    // u32 flags, u32 length (+1 with the key-press flag), [u8 key], bytes.
    uint32_t GetBinCodeSize() const;
    std::vector<uint8_t> GetBinCode() const;
    // Replaces the active list with the blocks packed in bytes. Reading stops
    // at the end, at a closing zero word, or at the first record whose length
    // does not fit the input (false: what was read before stays).
    bool SetBinCode(const uint8_t* bytes, int64_t length);

    // Source text, class flag and name from the imported blocks; a block the
    // decompiler cannot print adds no text. Always 1.
    int DecompileImportAction();
    // Stored 1.0 documents: decompiles, appends the text of the editable
    // actions and chooses the mode.
    void SetVer10ActionSourceCode();
    std::string GetVer10LocalActionSourceCode() const;
    // One tag and its children, indented by depth tabs; composites in braces.
    static std::string GetVer10LocalActionTagSourceCode(const CSWFActionTag* tag, int depth);

    // A new editable list of this container's kind (with the event for
    // button and clip kinds); the caller owns it.
    std::unique_ptr<CSWFActionList> NewLocalAction(uint32_t event) const;
    // Takes the list; where 1 before ref (or first), 0 after ref (or last).
    void AddLocalAction(std::unique_ptr<CSWFActionList> list, int where, const CSWFActionList* ref);

    // SWF writing. Tags borrow the block bytes (the container must outlive
    // the writing); records copy them.
    void AddToFrame(FObjCollection* movie) const;
    void AddToFrame(FDTSprite* sprite) const;
    void AddDoInitAction(FObjCollection* movie, uint16_t spriteId) const;
    // Blocks of 65536 bytes or more do not fit a record's 16-bit length: they
    // are left out and the result is false.
    bool AddToMovieClip(FCTPlaceObject2* place) const;
    bool AddToButton(FDTDefineButton2* button) const;

    uint8_t m_type = actionSegFrame;
    uint32_t m_swfVersion = 6;
    std::list<BinActionSeg> m_codeBlocks;
    std::list<std::unique_ptr<CSWFActionList>> m_localActions;
    std::string m_sourceCode;
    std::list<BinActionSeg> m_compiledBlocks;
    bool m_useSourceCode = true;
    bool m_extraFlag = false;
    bool m_isAS20Class = false;
    std::string m_AS20ClassName;

private:
    bool ReadBody(iBinStream& s);
};
