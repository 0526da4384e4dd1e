// Decompiler of one ActionScript 3 method body: decodes the code instruction by
// instruction through the opcode table into statements with operand trees.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SWFBase/ASDecompile/AS3Opcodes.h"

class AS3abcCodeSegment;
class AS3Class;
class AS3Method;
class AS3Trait;
struct AS3Exception;
struct AS3Multiname;
class CSWFOperand;
class CSWFStatement;
class CAS3Decompiler;

// The method's environment: registers, scope stack and owner.
class AS3AVMEnv {
public:
    AS3AVMEnv() = default;
    ~AS3AVMEnv();
    AS3AVMEnv(const AS3AVMEnv&) = delete;
    AS3AVMEnv& operator=(const AS3AVMEnv&) = delete;

    void InitEnv(AS3Class* cls, AS3Method* method, const std::string& name);
    CSWFOperand* GetRegister(uint32_t n) const;  // a copy; the caller owns it
    void SetRegister(uint32_t n, CSWFOperand* op);  // takes op over (deleted when out of range)
    void SetRegisterType(uint32_t n, uint8_t valueType, const std::string& typeName);
    void SetRegisterDefined(uint32_t n);
    void KillRegister(uint32_t n);
    void RestoreReg(uint32_t n);
    void PushScope(CSWFOperand* op);
    CSWFOperand* PopScope();
    CSWFOperand* GetScope(uint32_t n) const;
    const AS3Trait* GetTrait(uint32_t slot) const;
    void ClearRegs();
    void ClearScopes();
    // True when op is on the scope stack (the with statement refers to it too).
    bool HoldsScope(const CSWFOperand* op) const;

    std::vector<CSWFOperand*> m_regs;    // owned
    std::vector<CSWFOperand*> m_scopes;  // owned
    AS3Class* m_pClass = nullptr;
    AS3Method* m_pMethod = nullptr;
    std::string m_name;
    std::set<uint32_t> m_definedSlots;
};

struct AS3PCodeEntry {
    const char* name;
    void (CAS3Decompiler::*handler)();
};

class CAS3Decompiler {
public:
    // Takes the code bytes over (allocated with new[]).
    CAS3Decompiler(AS3abcCodeSegment* segment, std::ostream* out, unsigned char* code,
                   uint32_t length);
    virtual ~CAS3Decompiler();
    CAS3Decompiler(const CAS3Decompiler&) = delete;
    CAS3Decompiler& operator=(const CAS3Decompiler&) = delete;

    static const AS3PCodeEntry m_as3PCodeTable[256];

    uint8_t GetByte();
    uint32_t GetU30();
    int32_t GetS24();
    void PushOp(CSWFOperand* op);
    CSWFOperand* GetTopOp();
    CSWFOperand* PopTopOp();
    bool DumpASCode();
    bool DumpPCode(bool raw);
    bool HasUIComponentDescriptor() const { return m_bUIComponentDescriptor; }

    // Builders.
    std::string GetMultiNameStringInCurClass(const AS3Multiname& mn);
    std::string GetMultiNameStringInCurClass(uint32_t index);
    std::string InitMultiname(const AS3Multiname& mn, bool popObject, bool superForThis);
    std::string DoParamsParse(int count, bool popOrder, std::vector<CSWFOperand*>* keep);
    void DoExpFunParse(const std::string& name, int count, bool popOrder);
    void DoExpFunParseMultiname(int count, uint32_t index, bool popOrder, bool superForThis);
    void DoStatFunParse(uint8_t opcode, const std::string& name, int count);
    void DoStatFunParseMultiname(uint8_t opcode, int count, uint32_t index, bool superForThis);
    void DoBranchExpParse(uint8_t op, bool negate, uint8_t opcode, int32_t offset);
    void DoExp1Parse(uint8_t op, bool prefix);
    void DoExp2Parse(uint8_t op, bool stringToValue);
    void _setlocal(uint32_t reg);
    bool TemporaryPostfix(uint32_t reg, CSWFOperand* v);
    enum class RegisterUse { Read, Set, Kill, None, Unknown };
    // The next instruction from `at` that uses register reg (at moves past it);
    // branched tells whether control flow was passed on the way.
    RegisterUse NextRegisterUse(uint32_t reg, size_t& at, bool& branched) const;
    bool RegisterReadLater(uint32_t reg, uint32_t from) const;
    bool TemporaryRegister(uint32_t reg, uint32_t from) const;  // killed before any branch
    mutable uint64_t m_lookedAhead = 0;
    static bool IsPlainValue(const CSWFOperand& v);
    static bool IsStore(uint8_t op);
    bool OnlyPlainValuesBelowTop() const;
    bool DiscardedAssignment();
    bool PostfixValue(CSWFOperand* v, const std::string& target);
    static std::string SlotPlaceholder(const std::string& name, const CSWFOperand* object, uint32_t slot);
    uint32_t m_dropFrom = UINT32_MAX;  // code that only drops a value again: [from, to) is passed over
    uint32_t m_dropTo = 0;
    bool m_dropValue = false;      // the assignment's value is used, not dropped
    size_t m_dropStatements = 0;   // statements before its store
    uint32_t m_dropTemp = 0;       // the register the compiler used
    void AssignmentAsValue();
    void PushFunction(uint32_t index);  // a function expression of method index
    bool StatementsShownBefore() const;  // a statement of the source was decoded already
    uint32_t m_readEnd = UINT32_MAX;  // where the last property read (getproperty, getlex) ends
    std::string m_activationName;     // the register that keeps the method's activation
    bool NamedFunctionExpression();
    std::map<uint32_t, std::string> m_functionNames;  // function expressions' own names, by method
    std::string GetConstString(uint32_t index);
    static std::string StrRemoveQuotation(std::string s);
    static std::string StrRemoveBracket(std::string s);

    // Formats a pushed double as source text.
    static std::string FormatDouble(double d);

    AS3abcCodeSegment* m_pSegment;
    std::ostream* m_pOutStream;
    AS3AVMEnv m_env;
    unsigned char* m_codeBytes;
    uint32_t m_length;
    uint32_t m_pos = 0;
    bool m_bUIComponentDescriptor = false;
    std::vector<CSWFOperand*> m_opStack;  // owned, top at the back
    std::vector<CSWFOperand*> m_orphans;  // owned
    CSWFOperand* m_pCurOp = nullptr;
    std::vector<uint32_t> m_branchDepthStack;
    std::vector<uint32_t> m_branchJumpStack;
    std::vector<CSWFStatement*> m_branchStatStack;
    std::vector<uint32_t> m_ternaryStartStack;
    std::vector<uint32_t> m_ternaryElseStack;
    std::vector<uint32_t> m_ternaryEndStack;
    std::vector<uint32_t> m_logicEndStack;
    std::vector<uint8_t> m_logicOpStack;
    uint32_t m_skipBytes = 0;
    std::vector<CSWFStatement*> m_withStack;
    std::vector<const CSWFOperand*> m_withScopes;  // the scope node each open with names
    // The tries of the exception table (read before decoding).
    struct AS3Catch {
        const AS3Exception* ex;
        uint32_t index;
        uint32_t start, end;  // the handler's code
    };
    struct AS3Try {
        uint32_t from, to;  // the guarded code
        uint32_t end;       // where the jump after the guarded code goes
        uint32_t rank;      // the last table entry of the try: outer tries come later
        std::vector<AS3Catch> catches;
        const AS3Exception* fin;
        uint32_t finBody;  // where the finally code starts
    };
    std::vector<AS3Try> m_tries;
    uint32_t m_curOffset = 0;
    std::vector<CSWFStatement*> m_statements;  // owned
    std::vector<CSWFStatement*> m_pcodeLines;  // owned
    std::map<uint32_t, uint32_t> m_pcodeTargets;
    uint64_t m_textBudget = 0;  // text built so far (bounded per body)

    // Structuring passes (run at the end of DumpASCode when present).
    void ProcLoop();
    void ProcForIn();
    void ProcSwitch();
    void ProcTryCatch();
    void FindTries();
    void SettleTry(AS3Try& t);  // ends read from the decoded statements
    bool IsSoundTry(const AS3Try& t) const;
    CSWFStatement* m_tryJump = nullptr;  // the jump after the guarded code SettleTry found
    std::vector<CSWFStatement*> m_tryJumps;  // per try, after JoinFinallies
    void JoinFinallies();
    bool SwitchReaches(uint32_t at, uint32_t from, uint32_t to) const;
    int32_t CaseIndexAfter(uint32_t at) const;
    size_t EndInsideTry(size_t p, size_t lowest, uint32_t target, uint32_t blockStart) const;
    // The catch variable a slot of scope names (the clause of a newcatch object, else the innermost one).
    std::string CatchVariable(const CSWFOperand* scope);
    // Where a jump at offset goes (0 when there is no jump there).
    uint32_t JumpTargetAt(uint32_t offset) const;
    void ProcJump();
    void ProcBranch();
    void ProcElse();
    void ProcSkips();

#define AS3_OPCODE(code, name, listing) void Parse_as3_##name();
#include "SWFBase/ASDecompile/AS3Opcodes.inc"
#undef AS3_OPCODE

private:
    uint8_t CodeAt(uint32_t offset) const { return offset < m_length ? m_codeBytes[offset] : 0; }
    CSWFStatement* AppendStatement(uint16_t type, uint16_t code, const std::string& text,
                                   uint32_t target);
    void BuildConditional();
    void ConditionalBranch(uint8_t opcode, CSWFOperand* condition, int32_t offset);
    void NoteBranch(CSWFStatement* st, uint32_t target);
    void IncDec(bool increment);
    void IncLocal(bool increment, uint16_t code);
    void GetLocal(uint32_t reg);
    void Coerce(uint8_t valueType, bool object);
    void SetProperty();
    void CallProperty(uint8_t opcode, bool super, bool isVoid);
    void PushScopeObject(CSWFOperand* scope);
    void MemoryLoad(const char* name);
    void MemoryStore(uint8_t opcode, const char* name);
    std::string SlotTraitName(uint32_t slot);
    std::string StaticSlotName(uint32_t slot);
    std::string ScriptSlotName(uint32_t slot);
    void AddSum(bool add);
    CSWFStatement* InsertBefore(size_t index, CSWFStatement* st);
    // First statement at or after offset, searching from position `from`.
    size_t FindFrom(size_t from, uint32_t offset) const;
    // The loop-top lookup: the earliest statement up to `from` at or after offset.
    size_t FindBack(size_t from, uint32_t offset) const;
    size_t IndexOf(const CSWFStatement* st) const;
};
