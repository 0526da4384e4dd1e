// Decompiler frame of one ActionScript 1/2 action block: decodes the actions
// into operand trees and statements, then structures the control flow.
//
// Every byte comes from a movie: reads are bounded by the block (and by the
// current action's body), pops from a short stack give "null" operands, and
// file-driven nesting, expression size and pass work are all capped.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SWFBase/ASDecompile/OperandLimits.h"
#include "SWFBase/ASDecompile/SWFActionCodes.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

struct tryInfo {
    uint32_t m_tryEnd = 0;
    uint32_t m_catchEnd = 0;
    uint32_t m_finallyEnd = 0;
    std::string m_catchName;
    uint8_t m_catchRegister = 0;
    bool m_hasCatch = false;  // an empty catch has no bytes but still catches
};

// ---- component parameter record (filled by DumpComponentInitValue) ----
// One parameter of a compiled component, as the FLA writer stores it.
struct ComponentInitValue {
    uint8_t m_type = 0;  // 2 array, 3 object, 5 string, 6 number, 7 boolean
    std::string m_name;
    std::string m_value;
    std::vector<std::string> m_memberNames;
    std::vector<std::string> m_memberValues;
};
// ---- end of component parameter record ----

class CSWFActionDecompiler {
public:
    using StatementList = std::list<CSWFStatement*>;
    using StatementIt = StatementList::iterator;
    using Handler = void (CSWFActionDecompiler::*)();

    static constexpr int kRegisterCount = 256;
    // Open function definitions beyond this nesting decode as plain actions.
    static constexpr size_t kMaxFunctionNesting = 256;
    // Operand nodes deeper or longer than the shared limits collapse to the
    // marker; once a block has built kTextBudget of text every node does.
    static constexpr size_t kTextBudget = kMaxBlockText;
    // Statement-list steps the structuring passes may take per block.
    static constexpr uint64_t kWalkBudget = 200u * 1000 * 1000;

    CSWFActionDecompiler(const uint8_t* bytes, uint32_t length, uint32_t version);
    virtual ~CSWFActionDecompiler();
    CSWFActionDecompiler(const CSWFActionDecompiler&) = delete;
    CSWFActionDecompiler& operator=(const CSWFActionDecompiler&) = delete;

    void DumpActionStatement(bool decodeOnly);
    uint32_t GetLastStatementPos() const { return m_length; }
    std::string GetAS20ClassName() const { return m_inClass ? m_className : std::string(); }

    // P-code listing: one statement per action, branch targets in m_labelMap.
    void DumpPCode(bool raw);
    void DumpRawData() { DumpPCode(true); }

    // ---- results read by the segment, the passes and the exports ----
    StatementList m_statements;
    StatementList m_pcodeStatements;
    std::map<uint32_t, int> m_labelMap;
    std::vector<CSWFStatement*> m_funcHeads;  // not owned
    std::vector<uint32_t> m_funcEnds;
    uint32_t m_funcCount = 0;
    bool m_inClass = false;
    bool m_isInterface = false;
    std::string m_className;

    // ---- operand stack ----
    void PushOp(CSWFOperand* op);
    CSWFOperand* PopTopOp();
    CSWFOperand* GetTopOp();
    size_t OperandDepth() const { return m_opStack.size(); }

    // ---- bounded reading ----
    // Byte at an offset of the block; 0 outside it.
    uint8_t ByteAt(int64_t offset) const;
    bool InBlock(int64_t offset) const { return offset >= 0 && offset < static_cast<int64_t>(m_length); }
    std::string GetString();
    std::string GetTrueString(const std::string& text) const;
    std::string GetBackslashString(const std::string& text, bool quoted) const;

    bool CheckActionLength();
    StatementIt FindStatEntry(StatementIt from, uint32_t offset);
    StatementIt ReverseFindStatEntry(StatementIt from, uint32_t offset);
    static bool IsCommaStatement(const CSWFStatement* statement);

    // ---- builders shared by the handlers ----
    void DoExp2Parse(uint8_t op);
    void DoExp1Parse(uint8_t op, bool prefix);
    void DoExpFunParse(const std::string& name, int argc, bool inOrder);
    void DoStatFunParse(uint8_t code, const std::string& name, int argc);
    void ChangeStatement(StatementIt position, uint16_t type);

    static const std::array<Handler, 256> m_parseFun;

private:
    static std::array<Handler, 256> BuildDispatch();

    // Frame helpers.
    uint8_t ReadU8();
    uint16_t ReadU16();
    int16_t ReadS16();
    uint32_t ReadU32();
    uint32_t BodyEnd() const { return m_bodyEnd; }
    bool BodyLeft(uint32_t n) const { return m_pos <= m_bodyEnd && m_bodyEnd - m_pos >= n; }
    CSWFStatement* Append(uint16_t type, uint16_t code, uint32_t offset, std::string text, uint32_t target);
    CSWFStatement* AppendPlain(uint16_t code, std::string text);
    CSWFOperand* NullOperand() const;
    CSWFOperand* Limit(CSWFOperand* op);
    void Collapse(CSWFOperand* op);
    // A deep copy charged to the block's budget; a marked text once it is spent.
    CSWFOperand* CloneCharged(const CSWFOperand* op);
    int PopCount();
    size_t OperandsAboveBase() const;
    std::string Colour(const std::string& text, int kind) const;
    std::string LiteralText(const CSWFOperand* op) const;
    static std::string Plain(const std::string& text);
    std::string Escaped(const std::string& text) const;
    // A movie string as an escaped, quoted literal (HTML-escaped in HTML mode).
    std::string LiteralOf(const std::string& text) const;
    // A movie name written where only an identifier stands (a function, a
    // parameter, a catch variable): bytes no identifier holds become '_'.
    std::string IdentifierOf(const std::string& text) const;
    bool CanWalk();

    void CloseEndedConstructs();
    void CloseFunctions();
    void CloseConditionals();
    void CloseTries();
    void CloseWiths();
    void CloseLogic();
    void EndIfFrameLoaded();
    void DefineFunctionCommon(bool version2);
    void RewriteFunctionBody(uint32_t bodyStart, uint32_t bodySize);

    // Structuring passes, in the order they run.
    void ProcDo();
    void ProcWhile();
    void ProcForIn();
    void ProcFor();
    static bool HasSideEffects(const std::string& text);
    bool StepFirstFor(StatementIt head, StatementIt first, StatementIt test, StatementIt back);
    std::string ForInitText(const CSWFStatement* init) const;
    void ProcSwitch();
    void ProcJump();
    void ProcBranch();
    void ProcElse();
    void ProcExpression();
    void ProcGotoAndPlay();
    void ProcTellTarget();
    void ProcAS20();
    void ArrangeBlockEnd();
    StatementIt StepBackOverEnds(StatementIt from);

    // Handlers.
    void ParseActionUnknown() {}
    void ParseActionConstantPool();
    void ParseActionExtends();
    void ParseActionImplements();
    void ParseActionSwap();
    void ParseActionEnumerate2();
    // Expressions. The oldest operators keep their string operands quoted:
    // "ab" + "cd" adds two strings, it does not name two variables.
    void ParseActionAdd() { DoExp2Parse(kOpAdd); }
    void ParseActionSubtract() { DoExp2Parse(kOpSub); }
    void ParseActionMultiply() { DoExp2Parse(kOpMul); }
    void ParseActionDivide() { DoExp2Parse(kOpDiv); }
    void ParseActionEquals() { DoExp2Parse(kOpEq); }
    void ParseActionLess() { DoExp2Parse(kOpLt); }
    void ParseActionAnd() { DoExp2Parse(kOpAnd); }
    void ParseActionOr() { DoExp2Parse(kOpOr); }
    void ParseActionStringEquals() { DoExp2Parse(kOpStrEq); }
    void ParseActionStringAdd() { DoExp2Parse(kOpAddStr); }
    void ParseActionStringLess() { DoExp2Parse(kOpStrLt); }
    void ParseActionModulo() { DoExp2Parse(kOpMod); }
    void ParseActionAdd2() { DoExp2Parse(kOpAdd); }
    void ParseActionLess2() { DoExp2Parse(kOpLt); }
    void ParseActionEquals2() { DoExp2Parse(kOpEq); }
    void ParseActionInstanceOf() { DoExp2Parse(kOpInstanceOf); }
    void ParseActionBitwiseAnd() { DoExp2Parse(kOpBitAnd); }
    void ParseActionBitwiseOr() { DoExp2Parse(kOpBitOr); }
    void ParseActionBitwiseXor() { DoExp2Parse(kOpBitXor); }
    void ParseActionShiftLeft() { DoExp2Parse(kOpShl); }
    void ParseActionShiftRight() { DoExp2Parse(kOpShr); }
    void ParseActionShiftRight2() { DoExp2Parse(kOpUShr); }
    void ParseActionStrictEquals() { DoExp2Parse(kOpStrictEq); }
    void ParseActionGreater() { DoExp2Parse(kOpGt); }
    void ParseActionStringGreater() { DoExp2Parse(kOpStrGt); }
    void ParseActionNot() { DoExp1Parse(kOpNot, true); }
    void ParseActionIncrement() { DoExp1Parse(kOpInc, true); }
    void ParseActionDecrement() { DoExp1Parse(kOpDec, true); }
    void ParseActionStringLength() { DoExpFunParse("length", 1, true); }
    void ParseActionStringExtract() { DoExpFunParse("substring", 3, false); }
    void ParseActionToInteger() { DoExpFunParse("int", 1, true); }
    void ParseActionRandomNumber() { DoExpFunParse("random", 1, true); }
    void ParseActionMBStringLength() { DoExpFunParse("mblength", 1, true); }
    void ParseActionCharToAscii() { DoExpFunParse("ord", 1, true); }
    void ParseActionAsciiToChar() { DoExpFunParse("chr", 1, true); }
    void ParseActionGetTime() { DoExpFunParse("getTimer", 0, true); }
    void ParseActionMBStringExtract() { DoExpFunParse("mbsubstring", 3, false); }
    void ParseActionMBCharToAscii() { DoExpFunParse("mbord", 1, true); }
    void ParseActionMBAsciiToChar() { DoExpFunParse("mbchr", 1, true); }
    void ParseActionTypeof() { DoExpFunParse("typeof", 1, true); }
    void ParseActionTargetPath() { DoExpFunParse("targetPath", 1, true); }
    void ParseActionToNumber() { DoExpFunParse("Number", 1, true); }
    void ParseActionToString() { DoExpFunParse("String", 1, true); }
    void ParseActionCast();
    void ParseActionDelete();
    void ParseActionDelete2();
    void ParseActionEnumerate();
    void ParseActionDup();
    // Variables, properties and members.
    void ParseActionGetVariable();
    void ParseActionSetVariable();
    void ParseActionGetProperty();
    void ParseActionSetProperty();
    void ParseActionVar();
    void ParseActionVar2();
    void ParseActionGetMember();
    void ParseActionSetMember();
    // Calls, objects, clip control and URLs.
    void ParseActionCallFunction();
    void ParseActionCallMethod();
    void ParseActionNew();
    void ParseActionNewMethod();
    void ParseActionInitArray();
    void ParseActionInitObject();
    void ParseActionCloneSprite();
    void ParseActionStartDrag();
    void ParseActionFLCmd();
    void ParseActionGotoFrame();
    void ParseActionGetURL();
    void ParseActionGetURL2();
    // Statements and flow.
    void ParseActionEnd();
    void ParseActionNop();
    void ParseActionNextFrame() { DoStatFunParse(kActionNextFrame, "nextFrame", 0); }
    void ParseActionPrevFrame() { DoStatFunParse(kActionPrevFrame, "prevFrame", 0); }
    void ParseActionPlay() { DoStatFunParse(kActionPlay, "play", 0); }
    void ParseActionStop() { DoStatFunParse(kActionStop, "stop", 0); }
    void ParseActionToggleQuality() { DoStatFunParse(kActionToggleQuality, "toggleHighQuality", 0); }
    void ParseActionStopSounds() { DoStatFunParse(kActionStopSounds, "stopAllSounds", 0); }
    void ParseActionRemoveSprite() { DoStatFunParse(kActionRemoveSprite, "removeMovieClip", 1); }
    void ParseActionTrace();
    void ParseActionEndDrag() { DoStatFunParse(kActionEndDrag, "stopDrag", 0); }
    void ParseActionReturn() { DoStatFunParse(kActionReturn, "return", 1); }
    void ParseActionThrow();
    void ParseActionCall();
    void ParseActionGotoFrame2();
    void ParseActionGotoLabel();
    void ParseActionPop();
    void ParseActionIf();
    void ParseActionJump();
    void ParseActionTry();
    void ParseActionWith();
    void ParseActionWaitForFrame();
    void ParseActionWaitForFrame2();
    void ParseActionSetTarget();
    void ParseActionSetTarget2();
    // Push, registers and functions.
    void ParseActionPush();
    void ParseActionStoreRegister();
    void ParseActionDefineFunction();
    void ParseActionDefineFunction2();

    uint32_t m_version = 0;
    std::vector<uint8_t> m_actionBytes;
    uint32_t m_length = 0;
    uint32_t m_pos = 0;
    uint32_t m_actionLength = 0;
    uint32_t m_actionOffset = 0;
    uint32_t m_bodyEnd = 0;  // end of the current action's body, inside the block
    int64_t m_landing = -1;  // where decoding resumes after a jump into an action
    std::vector<std::string> m_localNames;
    std::vector<uint32_t> m_funcEndStack;
    std::vector<int32_t> m_protoRegStack;
    std::vector<int32_t> m_classRegStack;
    std::vector<int32_t> m_paramCountStack;
    std::vector<int32_t> m_tellTargetStack;
    std::vector<int32_t> m_opBaseStack;
    std::vector<uint32_t> m_withEnds;
    int32_t m_waitRemaining = -1;
    std::vector<uint32_t> m_ifDepths;
    std::vector<uint32_t> m_ifJumps;
    std::vector<CSWFStatement*> m_ifStatements;
    std::vector<uint32_t> m_condIfOffsets;
    std::vector<uint32_t> m_condJumpOffsets;
    std::vector<uint32_t> m_condEnds;
    // The If of each pending conditional expression, kept beside its offsets so
    // that an unmatched If recorded later cannot stand in for it.
    std::vector<CSWFStatement*> m_condIfStatements;
    std::vector<uint32_t> m_logicEnds;
    std::vector<uint8_t> m_logicOps;
    uint32_t m_skipBytes = 0;
    std::vector<std::string> m_constantPool;
    CSWFOperand m_registers[kRegisterCount];
    // Registers that may differ from a fresh operand; every write goes through
    // Reg(), so a function body sets aside and restores only these.
    std::bitset<kRegisterCount> m_liveRegisters;
    CSWFOperand& Reg(uint8_t r)
    {
        m_liveRegisters.set(r);
        return m_registers[r];
    }
    struct SavedRegisters {
        std::bitset<kRegisterCount> live;
        std::vector<std::pair<uint8_t, std::unique_ptr<CSWFOperand>>> values;
    };
    std::vector<SavedRegisters> m_savedRegisters;
    std::vector<CSWFOperand*> m_opStack;
    CSWFOperand* m_lastPushed = nullptr;
    int32_t m_tellTargetDepth = 0;
    int32_t m_actionCount = -1;
    int32_t m_protoRegister = 0;
    int32_t m_classRegister = 0;
    bool m_hasExtends = false;
    bool m_hasImplements = false;
    std::vector<std::string> m_extends;
    std::vector<std::string> m_implements;
    std::vector<std::string> m_instanceMembers, m_instanceVars, m_staticMembers, m_staticVars,
        m_methods, m_properties;
    uint32_t m_classTestOffset = 0;
    std::vector<std::unique_ptr<tryInfo>> m_tryStack;
    std::vector<CSWFOperand*> m_orphans;
    int32_t m_classFuncDepth = 0;
    size_t m_textBudget = kTextBudget;
    uint64_t m_walkBudget = kWalkBudget;
    // Offset index of the statements as decoded (ascending), so that searches
    // by offset do not walk long lists; rebuilt after a statement is erased.
    std::vector<std::pair<uint32_t, StatementIt>> m_offsetIndex;
    bool m_indexValid = false;
    void BuildOffsetIndex();
    StatementIt FirstAtOrAbove(uint32_t offset);

    // ---- P-code listing, component values and class model ----
public:
    static const std::array<std::string, 256> m_pcodeString;
    // Evaluates a component's initialisation block; one record per stored parameter.
    void DumpComponentInitValue(std::vector<ComponentInitValue>& out);

private:
    void BuildPCodeListing(bool raw);
    std::string PCodeOperands(uint8_t code, std::vector<std::string>& pool, int32_t& countdown, uint32_t& target);
    std::string PCodePushValues(const std::vector<std::string>& pool);
    std::string PCodeText(const std::string& text) const;
    std::string PCodeString();
    void MarkLabel(uint32_t target);
    bool ChargeText(size_t size);  // false when the block's text budget is spent
    bool AppendRecord(const ComponentInitValue& record, std::vector<ComponentInitValue>& out);
    CSWFOperand* ComponentPushValue(const std::vector<std::string>& pool);
    // Class recognition, called from the variable and member handlers.
    void NoteClassCandidate();
    bool ClassGetMember(CSWFOperand* name, CSWFOperand* object);
    bool ClassSetMember();
    bool OnlyBasesFollow() const;
    bool ClassIfFollows(uint32_t& testOffset) const;
    void StartClass(const std::string& name, uint32_t testOffset);
    bool IsRegisterOperand(const CSWFOperand* op, int32_t reg) const;
    CSWFOperand* MemberTarget(CSWFOperand* object, CSWFOperand* name, bool dotted);
    std::string m_classCandidate;  // a class tested as a plain variable, not yet confirmed
    uint32_t m_classCandidateOffset = 0;
    // ---- end of P-code listing, component values and class model ----
};
