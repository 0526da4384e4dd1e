// Action containers, buttons and stored action trees over hostile bytes.
// The first byte picks the reader: 0 the packed blocks of each container
// kind (then decompiled), 1 a button tag read against a library holding
// characters 1 to 8, 2 a stored action container.
#include <cstdint>
#include <vector>

#include "VAVIza/CSWFLib/kroAction.h"
#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroButton.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"
#include "VAVIza/CSWFLib/kroLibrary.h"

namespace {

void UnpackBlocks(const std::vector<uint8_t>& bytes)
{
    for (uint8_t kind = 0; kind <= 5; ++kind) {
        kroAction a;
        a.m_type = kind;
        a.m_useSourceCode = false;
        a.SetBinCode(bytes.data(), static_cast<int64_t>(bytes.size()));
        const std::vector<uint8_t> again = a.GetBinCode();
        volatile size_t sink = again.size();
        (void)sink;
    }
    // One decompiling pass over the button kind, whose blocks are small.
    kroAction a;
    a.m_type = actionSegButton;
    a.m_useSourceCode = false;
    a.SetBinCode(bytes.data(), static_cast<int64_t>(bytes.size()));
    a.DecompileImportAction();
}

void ParseButton(const std::vector<uint8_t>& bytes)
{
    for (uint16_t id = 1; id <= 8; ++id) {
        auto* obj = new kroObj();
        obj->m_id = id;
        kroDataKeeper::Instance()->GetLibrary()->AddObj(obj, false);
    }
    kroButton button;
    button.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    button.ParseButton(8);
    oBinStream out;
    button.WriteToBinStream(out);
    std::unique_ptr<kroObj> copy(button.Clone());
}

void ReadStoredActions(const std::vector<uint8_t>& bytes)
{
    iBinStream in;
    in.ReadFromMemory(bytes.size(), bytes.data());
    kroAction a;
    if (a.ReadFromBinStream(in)) {
        oBinStream out;
        a.WriteToBinStream(out);
        std::unique_ptr<kroObj> copy(a.Clone());
        volatile size_t sink = a.GetVer10LocalActionSourceCode().size();
        (void)sink;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    kroDataKeeper::ReleaseInstance();
    switch (data[0] % 3) {
    case 0: UnpackBlocks(bytes); break;
    case 1: ParseButton(bytes); break;
    default: ReadStoredActions(bytes); break;
    }
    kroDataKeeper::ReleaseInstance();
    return 0;
}
