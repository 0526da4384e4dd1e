// Action blocks made by the writer's action records read back by the
// decompiler: the two sides agree on the record layout.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SWFBase/ASDecompile/SWFActionSegment.h"
#include "SWFBase/SWFSDK/FAction.h"
#include "SWFBase/SWFSDK/FSWFStream.h"

namespace {

std::vector<uint8_t> Block(const std::vector<std::unique_ptr<FActionRecord>>& records)
{
    FSWFStream out;
    for (const auto& r : records)
        r->WriteToSWFStream(&out);
    return out.TakeBytes();
}

TEST(SWFActionWriter, WrittenRecordsDecompile)
{
    std::vector<std::unique_ptr<FActionRecord>> records;
    records.push_back(std::make_unique<FActionGotoFrame>(4));
    records.push_back(std::make_unique<FActionPush>(new FString("hello")));
    records.push_back(std::make_unique<FActionSimple>(0x26));  // trace
    records.push_back(std::make_unique<FActionSimple>(0x00));  // end
    const std::vector<uint8_t> bytes = Block(records);
    CSWFActionSegment segment(bytes.data(), bytes.size(), 6, 1, 0, nullptr, 0, 0, 1);
    const std::string code = segment.GetCodeString(false, 0, 4);
    EXPECT_NE(code.find("gotoAndStop(5);"), std::string::npos) << code;
    EXPECT_NE(code.find("trace (\"hello\");"), std::string::npos) << code;
}

}  // namespace
