// A button: a timeline of four state frames (up, over, down, hit), one layer
// per record depth, and the button's condition actions.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroMovieClip.h"
#include "VAVIza/CSWFLib/kroObj.h"

class CSWFFilter;

class kroButton : public kroObj {
public:
    using FilterList = std::vector<std::unique_ptr<CSWFFilter>>;

    kroButton();
    ~kroButton() override;

    // Reads the raw tag (DefineButton or DefineButton2, header included);
    // other tags are left alone. Records naming characters the current
    // library lacks are skipped.
    void ParseButton(uint32_t swfVersion);
    kroLayer* GetButtonLayer(uint16_t depth);

    const char* GetURLString() const { return nullptr; }
    const char* GetTargetString() const { return nullptr; }

    void WriteToBinStream(oBinStream& s) const override;
    bool ReadFromBinStream(iBinStream& s) override;
    int Copy(kroObj* target) const override;
    kroObj* Clone() const override;
    void GetUsedObjs(std::list<kroObj*>& used) const override;

    std::unique_ptr<kroMovieClip> m_pMovieClip;
    std::unique_ptr<kroAction> m_pAction;  // condition actions, made with the first block
    bool m_bButton2 = false;

private:
    void ParseDefineButton(uint32_t swfVersion);
    void ParseDefineButton2(uint32_t swfVersion);
    // False when the reading of records must end (bytes ran out, or a filter
    // whose layout is unknown).
    bool ParseButtonRecord(uint8_t flags, bool button2);
    bool ParseFilterList(FilterList& filters);
    void ParseButtonAction(uint32_t from, int64_t count, uint16_t condition, uint32_t swfVersion);
    void FinishActions();
    void ResetTimeline();
    void IndexDepthLayers();

    // Layers of record depths while a tag is read (a movie may name many depths).
    std::map<uint16_t, kroLayer*> m_depthLayers;
};

// A button sound object: nothing beyond the object base.
class kroBSound : public kroObj {
public:
    kroBSound();
    kroObj* Clone() const override;
};
