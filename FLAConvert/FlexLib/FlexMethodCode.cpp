#include "FLAConvert/FlexLib/FlexMethodCode.h"

#include <cstring>
#include <sstream>

#include "SWFBase/ASDecompile/AS3Decompiler.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

FlexMethodCode::FlexMethodCode() = default;
FlexMethodCode::~FlexMethodCode() = default;

std::unique_ptr<FlexMethodCode> FlexMethodSource::Decompile(AS3abcCodeSegment* block, AS3Class* cls,
                                                            uint32_t method, const std::string& name)
{
    // Counted before decoding, so calls that return null are counted too.
    ++m_count;
    return DoDecompile(block, cls, method, name);
}

std::unique_ptr<FlexMethodCode> FlexMethodSource::DoDecompile(AS3abcCodeSegment* block, AS3Class* cls,
                                                              uint32_t method, const std::string& name)
{
    if (block == nullptr)
        return nullptr;
    AS3Method* m = block->GetMethod(method);
    if (m == nullptr)
        return nullptr;
    const AS3MethodBody* body = m->GetMethodBody();
    if (body == nullptr)
        return nullptr;
    // The rules read plain source text whatever the calling thread shows.
    CHTMLScope plain(false);
    const uint32_t length = static_cast<uint32_t>(body->m_code.size());
    // At least one byte is allocated, so an empty body still gets a buffer.
    unsigned char* copy = new unsigned char[length == 0 ? 1 : length];
    if (length != 0)
        std::memcpy(copy, body->m_code.data(), length);
    auto code = std::make_unique<FlexMethodCode>();
    code->scratch = std::make_unique<std::ostringstream>();
    code->decompiler = std::make_unique<CAS3Decompiler>(block, code->scratch.get(), copy, length);
    code->decompiler->m_env.InitEnv(cls, m, name);
    code->decompiler->DumpASCode();
    code->statements = code->decompiler->m_statements;
    code->looksUpDescriptor = code->decompiler->HasUIComponentDescriptor();
    return code;
}
