// Statement and operand nodes shared by both decompilers and the Flex export.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSWFStatement;

// Operator texts and precedence levels, indexed by CSWFOperand::m_operator.
// A lower level binds tighter; 0-2 unary, 3-13 binary, 14 ?:, 255 assignment.
inline constexpr int kOperatorCount = 40;
extern const char* const optrStr[kOperatorCount];
extern const uint8_t optrLevel[kOperatorCount];
uint8_t OperatorLevel(unsigned op);         // 0 for an index outside the table
std::string OperatorText(unsigned op);  // empty for an index outside the table
// A reserved word of ActionScript 2 or 3 (a member so named is written o["word"]).
bool IsReservedWord(const std::string& text);

// Value types of CSWFOperand::m_valueType.
enum : uint8_t {
    kValString = 0, kValFloat = 1, kValNull = 2, kValUndefined = 3, kValRegister = 4,
    kValBool = 5, kValDouble = 6, kValInt = 7, kValUInt = 10, kValAny = 11,
    kValArray = 12, kValEnumName = 13, kValTyped = 14, kValComputed = 16,
};

// Kind flags of CSWFOperand::m_kind.
enum : uint16_t {
    kKindVar = 1 << 0, kKindExp = 1 << 1, kKindFun = 1 << 2, kKindDefFun = 1 << 3,
    kKindObj = 1 << 4, kKindLocalVar = 1 << 5, kKindParam = 1 << 6, kKindMember = 1 << 7,
    kKindUndefReg = 1 << 8, kKindGlobalScope = 1 << 14, kKindScope = 1 << 15,
};

// Operator indexes used by name in the code.
enum : uint8_t {
    kOpNone = 0, kOpInc = 1, kOpDec = 2, kOpNot = 3, kOpMul = 4, kOpDiv = 5, kOpMod = 6,
    kOpAdd = 7, kOpSub = 8, kOpShl = 9, kOpShr = 10, kOpUShr = 11, kOpLt = 12, kOpLe = 13,
    kOpGt = 14, kOpGe = 15, kOpEq = 16, kOpNe = 17, kOpBitAnd = 18, kOpBitXor = 19,
    kOpBitOr = 20, kOpAnd = 21, kOpOr = 22, kOpCond = 23, kOpStrictEq = 24,
    kOpStrictNe = 25, kOpInstanceOf = 26, kOpAssign = 27, kOpAddStr = 28, kOpStrEq = 29,
    kOpStrNe = 30, kOpStrGt = 31, kOpStrGe = 32, kOpStrLt = 33, kOpStrLe = 34, kOpIs = 35,
    kOpIn = 36, kOpBitNot = 37, kOpAs = 38, kOpTypeof = 39,
};

// One value or expression on an operand stack.
class CSWFOperand {
public:
    CSWFOperand();
    virtual ~CSWFOperand();
    CSWFOperand(const CSWFOperand&) = delete;
    CSWFOperand& operator=(const CSWFOperand& other);

    uint8_t m_valueType = kValNull;
    uint16_t m_kind = 0;
    bool m_prefix = true;
    union Value {
        int32_t i;
        uint32_t u;
        bool b;
        float f;
        double d;
        uint8_t bytes[8];
    } m_value{};
    std::string m_text;
    CSWFOperand* m_child1 = nullptr;  // unary operand; right operand; ?: condition
    CSWFOperand* m_child2 = nullptr;  // left operand; value after '?'
    CSWFOperand* m_child3 = nullptr;  // value after ':'
    uint8_t m_operator = kOpNone;
    CSWFStatement* m_funcStatement = nullptr;  // not owned
    bool m_untouched = true;
    std::string m_typeName;
    std::vector<CSWFOperand*> m_args;  // owned
    // Height of the tree below and including this node; kept by GenString and
    // Clone so that builders can bound the depth of file-driven expressions.
    uint32_t m_depth = 1;
    // Approximate bytes held by the tree (texts plus a per-node cost), kept by
    // the decompiler so that copies of file-driven trees can be charged.
    size_t m_weight = 0;

    bool IsItem() const { return m_kind == 0; }
    bool IsVar() const { return m_kind & kKindVar; }
    bool IsExp() const { return m_kind & kKindExp; }
    bool IsFun() const { return m_kind & kKindFun; }
    bool IsDefFun() const { return m_kind & kKindDefFun; }
    bool IsObj() const { return m_kind & kKindObj; }
    bool IsLocalVar() const { return m_kind & kKindLocalVar; }
    bool IsParam() const { return m_kind & kKindParam; }
    bool IsMember() const { return m_kind & kKindMember; }
    bool IsUndefReg() const { return m_kind & kKindUndefReg; }
    bool IsScope() const { return m_kind & kKindScope; }

    bool IsString() const;
    static bool IsIdentifierStr(const std::string& text);
    bool ContainRegisterVar(int reg) const;
    std::string StringToVal() const;
    std::string GetVariable() const;
    void ChangeToVar();
    std::string GetVarTypeString() const;
    int GetIntValue() const;
    void GenString();
    std::string ProcessPrec(int level, bool isRight) const;
    uint8_t GetReverseOperator() const;
    uint8_t GetNotOperator() const;
    // Both consume the node; the caller replaces it by the result.
    CSWFOperand* GetNotExp();
    CSWFOperand* GetBeautyExp();
    CSWFOperand* Clone() const;
    // The node alone, without children or arguments.
    CSWFOperand* CloneNode() const;
    bool IsNumber() const;
    bool IsIncDec() const;
    bool operator==(const CSWFOperand& other) const;

    // Detaches and deletes the children and arguments without recursion.
    void DeleteChildren();
    // Recomputes m_depth from the children.
    void UpdateDepth();
    // Exchanges the whole content with another node.
    void Swap(CSWFOperand& other);
};

// Block statement types (m_type).
enum : uint16_t {
    kStHidden = 0, kStPlain = 1,
    kStBlock = 128, kStBlockEnd = 129, kStDo = 130, kStDoEnd = 131, kStWhile = 132,
    kStWhileEnd = 133, kStFor = 134, kStForIn = 135, kStForEnd = 136, kStBreak = 137,
    kStContinue = 138, kStIf = 139, kStElse = 140, kStElseIf = 141, kStIfEnd = 142,
    kStFunction = 143, kStFunctionLit = 144, kStFunctionEnd = 145, kStTry = 146,
    kStCatch = 147, kStFinally = 148, kStTryEnd = 149, kStCatchEnd = 150,
    kStFinallyEnd = 151, kStIfFrameLoaded = 152, kStIfFrameLoadedEnd = 153, kStWith = 154,
    kStWithEnd = 155, kStTellTarget = 156, kStTellTargetEnd = 157, kStClass = 158,
    kStClassEnd = 159, kStSwitch = 160, kStSwitchEnd = 161, kStCase = 162,
    kStCaseEnd = 163, kStDefault = 164, kStDefaultEnd = 165,
};

// One line of decompiled source, or one block boundary.
class CSWFStatement {
public:
    CSWFStatement(uint16_t type, uint16_t code, uint32_t offset, std::string text, uint32_t target);
    CSWFStatement(uint16_t code, uint32_t offset, std::string text, uint32_t target);
    virtual ~CSWFStatement();
    CSWFStatement(const CSWFStatement&) = delete;
    CSWFStatement& operator=(const CSWFStatement&) = delete;

    uint16_t m_type = kStPlain;
    uint16_t m_code = 0;
    uint32_t m_offset = 0;
    std::string m_text;
    uint32_t m_target = 0;
    uint32_t m_endOffset = 0;
    CSWFStatement* m_endStatement = nullptr;  // not owned
    std::vector<CSWFOperand*> m_operands;     // owned

    std::string GetString() const { return m_text; }
    bool IsJumpBack() const { return m_target < m_offset; }
    bool IsJumpForward() const { return m_target > m_offset; }
    bool operator<(uint32_t offset) const { return m_offset < offset; }
    bool operator>(uint32_t offset) const { return m_offset > offset; }
    bool operator<=(uint32_t offset) const { return m_offset <= offset; }
    bool operator>=(uint32_t offset) const { return m_offset >= offset; }
    bool operator==(uint32_t offset) const { return m_offset == offset; }
    bool operator!=(uint32_t offset) const { return m_offset != offset; }
    bool IsBlockStart() const;
    bool IsBlockEnd() const;
    static uint16_t GetMatchedEndType(uint16_t type);
    bool IsCaseBranch() const;
    bool IsAS3IfJump() const;
};

// The function placeholder that carries a function literal through texts.
inline constexpr char kFuncMark[] = "@%@";
std::string MakeFuncPlaceholder(const std::string& head, size_t number);
