#include "SWFBase/ASDecompile/OperandBuild.h"

#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

namespace {

// A string literal is an operand of string value type whose kind is still 0.
bool IsStringLiteral(const CSWFOperand* op) { return op->m_valueType == kValString && op->m_kind == 0; }

}  // namespace

CSWFOperand* BuildBinaryExp(uint8_t op, CSWFOperand* left, CSWFOperand* right, bool strip,
                            bool colourLiterals)
{
    auto* node = new CSWFOperand();
    node->m_operator = op;
    // The right operand becomes m_child1 and the left becomes m_child2, the reverse of the
    // argument order.
    node->m_child1 = right;
    node->m_child2 = left;
    node->m_kind = kKindExp;
    node->UpdateDepth();
    if (strip) {
        // With strip, each side's text is replaced by its StringToVal form and marked computed,
        // but only when that form differs from the text.
        for (CSWFOperand* side : {left, right}) {
            std::string v = side->StringToVal();
            if (v != side->m_text) {
                side->m_text = v;
                side->m_valueType = kValComputed;
            }
        }
    }
    const int level = OperatorLevel(op);
    std::string lt = left->ProcessPrec(level, false);
    // The flag marks the right-hand side, so operands of the same level may be read differently on
    // each side.
    std::string rt = right->ProcessPrec(level, true);
    // 0 - x is written -x; setting kind to 0 also keeps this node out of the GetBeautyExp pass
    // below.
    if (op == kOpSub && lt == "0") {
        node->m_text = "-" + rt;
        node->m_kind = 0;
    } else {
        if (colourLiterals) {
            CHTMLTag* html = CHTMLTag::Instance();
            if (IsStringLiteral(left)) lt = html->AddColorTag(lt, 2);
            if (IsStringLiteral(right)) rt = html->AddColorTag(rt, 2);
        }
        node->m_text = lt + " " + OperatorText(op) + " " + rt;
    }
    // Only levels 6 and 8 are passed through GetBeautyExp, and strict equality is left out of
    // level 8.
    if (node->m_kind == kKindExp && (level == 6 || (level == 8 && op != kOpStrictEq)))
        node = node->GetBeautyExp();
    return node;
}

CSWFOperand* BuildUnaryExp(uint8_t op, CSWFOperand* operand, bool prefix)
{
    auto* node = new CSWFOperand();
    node->m_operator = op;
    node->m_child1 = operand;
    node->m_kind = kKindExp;
    node->m_prefix = prefix;
    node->UpdateDepth();
    const int level = OperatorLevel(op);
    // A prefix operator reads its operand as a right-hand side: -(a - b).
    node->m_text = prefix ? OperatorText(op) + operand->ProcessPrec(level, true)
                          : operand->ProcessPrec(level, false) + OperatorText(op);
    // Only negation goes through GetBeautyExp; every other unary node is returned as built.
    return op == kOpNot ? node->GetBeautyExp() : node;
}

CSWFOperand* BuildConditionalExp(CSWFOperand* cond, CSWFOperand* yes, const std::string& yesSide,
                                 CSWFOperand* no, const std::string& noSide)
{
    auto fold = [](CSWFOperand* v, const std::string& side) {
        // With side "a = 1": value "b" gives "(a = 1, b)", value "a = 1" or "undefined" gives "(a
        // = 1)"; with no side, "b" gives "(b)".
        if (side == v->m_text || (!side.empty() && CHTMLTag::Instance()->RemoveHTMLTags(v->m_text) == "undefined"))
            v->m_text = "(" + side + ")";
        else if (!side.empty())
            v->m_text = "(" + side + ", " + v->m_text + ")";
        else
            v->m_text = "(" + v->m_text + ")";
    };
    fold(yes, yesSide);
    fold(no, noSide);
    auto* node = new CSWFOperand();
    node->m_child1 = cond;
    node->m_child2 = yes;
    node->m_child3 = no;
    node->m_operator = kOpCond;
    node->m_kind = kKindExp;
    // Both branch texts are already in parentheses from fold, so only the condition is written
    // bare.
    node->m_text = cond->m_text + " ? " + yes->m_text + " : " + no->m_text;
    node->UpdateDepth();
    return node;
}
