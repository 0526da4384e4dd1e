#include "VAVIza/CSWFLib/kroAction.h"

#include "VAVIza/CSWFLib/kroBinStream.h"
#include "VAVIza/CSWFLib/kroDataKeeper.h"

kroAction::kroAction()
{
    m_objType = kroTypeAction;
    kroDataKeeper::Instance()->InitUniId(this);
}

int kroAction::Copy(kroObj* target) const
{
    if (!target || kroObj::Copy(target) != 1) return -1;
    auto* dest = dynamic_cast<kroAction*>(target);
    if (!dest) return 1;
    if (dest == this) return 1;
    dest->m_type = m_type;
    dest->m_swfVersion = m_swfVersion;
    dest->m_useSourceCode = m_useSourceCode;
    dest->m_extraFlag = m_extraFlag;
    dest->m_codeBlocks.insert(dest->m_codeBlocks.end(), m_codeBlocks.begin(), m_codeBlocks.end());
    dest->m_sourceCode = m_sourceCode;
    dest->m_compiledBlocks.insert(dest->m_compiledBlocks.end(), m_compiledBlocks.begin(), m_compiledBlocks.end());
    dest->m_isAS20Class = m_isAS20Class;
    dest->m_AS20ClassName = m_AS20ClassName;
    return 1;
}

kroObj* kroAction::Clone() const { return kroCloneAs<kroAction>(*this); }

bool kroAction::HasAction() const { return m_useSourceCode ? !m_sourceCode.empty() : !m_codeBlocks.empty(); }

void kroAction::WriteToBinStream(oBinStream& s) const
{
    kroObj::WriteToBinStream(s);
    s << m_type << m_swfVersion;
    s << static_cast<uint32_t>(m_codeBlocks.size());
    for (const BinActionSeg& b : m_codeBlocks) {
        s.WriteBlockData(b.data.empty() ? nullptr : b.data.data(), b.Size());
        s << b.flags << b.keyCode << b.isInitAction;
    }
    // Editable action lists: none are kept by this model.
    s << static_cast<uint32_t>(0);
    s << m_useSourceCode << m_extraFlag << m_sourceCode;
}

bool kroAction::ReadFromBinStream(iBinStream& s)
{
    if (!kroObj::ReadFromBinStream(s)) return false;
    if (kroDataKeeper::Instance()->CheckDocVersion(kroDocVer_1_0) == 0) return ReadFromBinStream_1_0(s);
    return ReadFromBinStream_cur(s);
}

bool kroAction::ReadBody(iBinStream& s)
{
    uint32_t count = 0;
    s >> m_type >> m_swfVersion >> count;
    // A block takes its length word, flags, key code and init flag.
    if (!s.CheckCount(count, 10)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        BinActionSeg b;
        s.ReadBlockData(b.data);
        s >> b.flags >> b.keyCode >> b.isInitAction;
        if (s.Failed()) return false;
        m_codeBlocks.push_back(std::move(b));
    }
    uint32_t lists = 0;
    s >> lists;
    // Editable action lists need their own reader, which this model lacks:
    // without it the rest of the stream cannot be found.
    if (lists != 0) s.SetError();
    return s.Good();
}

bool kroAction::ReadFromBinStream_1_0(iBinStream& s) { return ReadBody(s); }

bool kroAction::ReadFromBinStream_cur(iBinStream& s)
{
    if (!ReadBody(s)) return false;
    s >> m_useSourceCode >> m_extraFlag >> m_sourceCode;
    return s.Good();
}
