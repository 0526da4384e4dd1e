/*
 * Checks the two text callbacks with g_CTX null and with g_CTX pointing at a string. Also checks
 * the default values of the replacement records, and the fields InitDynamicSetting fills in.
 */
#include "VAVIza/SWFReplace/CompositeReplacer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// g_CTX holds the address of a variable that points at the new text.
TEST(ReplacementCallbacks, AnswerTheTextOfTheContext)
{
    std::string text = "new words";
    void* holder = &text;
    char original[] = "old";
    void* any = nullptr;

    // With g_CTX null both callbacks refuse, and the out pointer stays null.
    g_CTX = nullptr;
    EXPECT_EQ(CompositeReplacer::StringReplaceFunCallBack(&any, 0, original), nullptr);
    char* untouched = nullptr;
    EXPECT_EQ(CompositeReplacer::StringContainedRepFuncCallBack(&any, original, &untouched), 0);
    EXPECT_EQ(untouched, nullptr);

    g_CTX = &holder;
    // A null context argument is refused even with g_CTX set; the index argument makes no
    // difference.
    EXPECT_EQ(CompositeReplacer::StringReplaceFunCallBack(nullptr, 0, original), nullptr);
    EXPECT_STREQ(CompositeReplacer::StringReplaceFunCallBack(g_CTX, 3, original), "new words");
    char* copy = nullptr;
    EXPECT_EQ(CompositeReplacer::StringContainedRepFuncCallBack(g_CTX, original, &copy), 1);
    // The copy comes from new[], so unique_ptr<char[]> is the matching owner.
    std::unique_ptr<char[]> owned(copy);
    EXPECT_STREQ(copy, "new words");
    // Reset so no later test sees a pointer to this stack string.
    g_CTX = nullptr;
}

TEST(ReplacementRecords, Defaults)
{
    const REP_TAG rep;
    EXPECT_EQ(rep.tag, nullptr);
    EXPECT_EQ(rep.length(), 0u);
    EXPECT_EQ(rep.code, -1);
    const CompositeRep request;
    EXPECT_EQ(request.kind, kRepNone);
    EXPECT_EQ(request.fontSettings.height, -1);
    const Replacement r;
    EXPECT_TRUE(r.oldString.empty() && r.newString.empty());
    EXPECT_EQ(r.index, 0);
    const ASSEG_COMPILE_INFO info;
    EXPECT_EQ(info.segment, nullptr);
    EXPECT_TRUE(info.sourceFile.empty() && info.byteCodeFile.empty());
    FONT_SETTINGS s;
    s.InitDynamicSetting("t", "Face", 12, 0xFF000000, true, false, true, true, false, kTextWordWrap,
                         kTextAlignCenter);
    // Dynamic settings carry kind 2, which GetTextRepTag pairs only with DefineEditText records.
    EXPECT_EQ(s.kind, 2);
    EXPECT_EQ(s.fontName, "Face");
    EXPECT_EQ(s.align, kTextAlignCenter);
}

}  // namespace
