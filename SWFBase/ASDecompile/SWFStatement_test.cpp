#include "SWFBase/ASDecompile/SWFStatement.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

CSWFOperand* Lit(const std::string& text, uint8_t type = kValString)
{
    auto* o = new CSWFOperand();
    o->m_text = text;
    o->m_valueType = type;
    return o;
}

CSWFOperand* Var(const std::string& name)
{
    // A non-plain node with operator kOpNone: it is never bracketed, and GetBeautyExp treats it as
    // the side to keep on the left.
    auto* o = Lit(name, kValComputed);
    o->m_kind = kKindVar;
    return o;
}

// left op right, built as the decompiler does: child2 left, child1 right.
CSWFOperand* Bin(uint8_t op, CSWFOperand* left, CSWFOperand* right)
{
    auto* o = new CSWFOperand();
    o->m_kind = kKindExp;
    o->m_operator = op;
    o->m_child2 = left;
    o->m_child1 = right;
    // Renders immediately, so nested helpers can be composed.
    o->GenString();
    return o;
}

CSWFOperand* Un(uint8_t op, CSWFOperand* child, bool prefix = true)
{
    auto* o = new CSWFOperand();
    o->m_kind = kKindExp;
    o->m_operator = op;
    // Passing false renders the operator after the child, as in "i++".
    o->m_prefix = prefix;
    o->m_child1 = child;
    o->GenString();
    return o;
}

TEST(SWFOperand, Precedence)
{
    // The right-nested '-' is bracketed but the left-nested one is not, and a '+' under '*' is
    // bracketed while '*' under '+' is not.
    struct Case { CSWFOperand* node; const char* want; } cases[] = {
        {Bin(kOpSub, Var("a"), Bin(kOpSub, Var("b"), Var("c"))), "a - (b - c)"},
        {Bin(kOpSub, Bin(kOpSub, Var("a"), Var("b")), Var("c")), "a - b - c"},
        {Bin(kOpMul, Bin(kOpAdd, Var("a"), Var("b")), Var("c")), "(a + b) * c"},
        {Bin(kOpAdd, Var("a"), Bin(kOpMul, Var("b"), Var("c"))), "a + b * c"},
        {Un(kOpInc, Var("i"), false), "i++"},
        {Un(kOpNot, Bin(kOpAdd, Var("a"), Var("b"))), "!(a + b)"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.node->m_text, c.want);
        // Deleting the root frees its whole tree.
        delete c.node;
    }
}

TEST(SWFOperand, BeautyAndNot)
{
    // The '!' node is consumed, and a owns the complemented comparison.
    std::unique_ptr<CSWFOperand> a(Un(kOpNot, Bin(kOpLt, Var("x"), Lit("5", kValInt)))->GetBeautyExp());
    EXPECT_EQ(a->m_text, "x >= 5");
    EXPECT_FALSE(a->m_untouched);

    // Both '!' nodes are freed and only the variable remains.
    std::unique_ptr<CSWFOperand> b(Un(kOpNot, Un(kOpNot, Var("x")))->GetBeautyExp());
    EXPECT_EQ(b->m_text, "x");

    // The plain left literal is moved right with the reversed operator.
    std::unique_ptr<CSWFOperand> c(
        Bin(kOpLt, Lit("5", kValInt), Bin(kOpAdd, Var("x"), Lit("1", kValInt)))->GetBeautyExp());
    EXPECT_EQ(c->m_text, "x + 1 > 5");

    // Already in order, so nothing is rewritten and the node stays untouched.
    std::unique_ptr<CSWFOperand> d(Bin(kOpLt, Var("x"), Lit("5", kValInt))->GetBeautyExp());
    EXPECT_EQ(d->m_text, "x < 5");
    EXPECT_TRUE(d->m_untouched);

    CSWFOperand* t = Lit("true", kValBool);
    // Sets the bool member, which shares the byte GetNotExp reads.
    t->m_value.b = true;
    std::unique_ptr<CSWFOperand> e(t->GetNotExp());
    // A literal bool is flipped in place, so the same node comes back.
    EXPECT_EQ(e.get(), t);
    EXPECT_EQ(e->m_text, "false");

    std::unique_ptr<CSWFOperand> f(Var("v")->GetNotExp());
    EXPECT_EQ(f->m_text, "!v");
    std::unique_ptr<CSWFOperand> g(Bin(kOpAdd, Var("a"), Var("b"))->GetNotExp());
    EXPECT_EQ(g->m_text, "!(a + b)");
    // Negating the wrapped sum again unwraps it, deleting the '!' node that g released.
    std::unique_ptr<CSWFOperand> h(g.release()->GetNotExp());
    EXPECT_EQ(h->m_text, "a + b");
}

TEST(SWFOperand, LiteralValues)
{
    std::unique_ptr<CSWFOperand> s(Lit("\"abc\"")), two(Lit("\"\"")), dot(Lit("\"a.b\"")),
        space(Lit("\"a b\"")), id(Lit("\"myVar\"")), num(Lit("\"12abc\""));
    EXPECT_EQ(s->StringToVal(), "abc");
    // A two-character text is returned unstripped.
    EXPECT_EQ(two->StringToVal(), "\"\"");
    EXPECT_FALSE(dot->IsString());
    EXPECT_FALSE(space->IsString());
    EXPECT_TRUE(id->IsString());
    EXPECT_EQ(id->GetVariable(), "myVar");
    // Conversion stops at the first non-digit.
    EXPECT_EQ(num->GetIntValue(), 12);

    // Truncation goes toward zero, and an out-of-range value gives 0.
    struct Case { double v; int want; } cases[] = {{2.9, 2}, {-2.9, -2}, {1e300, 0}};
    for (const auto& c : cases) {
        CSWFOperand d;
        d.m_valueType = kValDouble;
        d.m_value.d = c.v;
        EXPECT_EQ(d.GetIntValue(), c.want);
    }
    std::unique_ptr<CSWFOperand> exp(Bin(kOpAdd, Var("a"), Var("b")));
    // A non-plain operand is written as an indirect read.
    EXPECT_EQ(exp->GetVariable(), "eval(a + b)");
}

TEST(SWFOperand, CloneKeepsPostfixAndArgs)
{
    std::unique_ptr<CSWFOperand> inc(Un(kOpInc, Var("i"), false));
    inc->m_args.push_back(Var("arg"));
    // The argument list is deep-copied along with the children.
    std::unique_ptr<CSWFOperand> copy(inc->Clone());
    EXPECT_FALSE(copy->m_prefix);
    ASSERT_EQ(copy->m_args.size(), 1u);
    EXPECT_EQ(copy->m_args[0]->m_text, "arg");
    // Re-rendering from the cloned child shows that the postfix flag survived.
    copy->GenString();
    EXPECT_EQ(copy->m_text, "i++");
    // Equality holds even though arguments are not compared.
    EXPECT_TRUE(*copy == *inc);

    CSWFOperand assigned;
    // Assignment clones into a default node and takes over the copy.
    assigned = *inc;
    EXPECT_FALSE(assigned.m_prefix);
    EXPECT_EQ(assigned.m_child1->m_text, "i");
}

TEST(SWFOperand, DeepTreesFreeWithoutRecursion)
{
    CSWFOperand* node = Var("x");
    // Builds 200000 nested '!' nodes over one leaf, enough to overflow the stack if Clone,
    // ContainRegisterVar or the destructor recursed.
    for (int i = 0; i < 200000; ++i) {
        auto* n = new CSWFOperand();
        n->m_kind = kKindExp;
        n->m_operator = kOpNot;
        n->m_child1 = node;
        n->UpdateDepth();
        node = n;
    }
    // One for the leaf plus one for each wrapper.
    EXPECT_EQ(node->m_depth, 200001u);
    std::unique_ptr<CSWFOperand> copy(node->Clone());
    // The walk reaches the leaf x, which is not a register.
    EXPECT_TRUE(copy->ContainRegisterVar(3) == false);
    delete node;
}

TEST(SWFStatement, BlockTypes)
{
    // Break has no closing type.
    EXPECT_EQ(CSWFStatement::GetMatchedEndType(137), 0);
    EXPECT_EQ(CSWFStatement::GetMatchedEndType(135), 136);
    EXPECT_EQ(CSWFStatement::GetMatchedEndType(141), 142);
    // Else and else-if count as ends; default counts as a start.
    struct Case { uint16_t type; bool start, end; } cases[] = {
        {140, false, true}, {141, false, true}, {164, true, false}, {137, false, false}, {1, false, false},
    };
    for (const auto& c : cases) {
        CSWFStatement s(c.type, 0, 0, "", 0);
        EXPECT_EQ(s.IsBlockStart(), c.start) << c.type;
        EXPECT_EQ(s.IsBlockEnd(), c.end) << c.type;
    }
    // A target equal to the offset is neither a backward nor a forward jump.
    CSWFStatement same(0x99, 10, "", 10);
    EXPECT_FALSE(same.IsJumpBack());
    EXPECT_FALSE(same.IsJumpForward());
}

TEST(SWFStatement, CaseBranch)
{
    // With no operands there is no condition to test.
    CSWFStatement empty(0x9D, 0, "", 0);
    EXPECT_FALSE(empty.IsCaseBranch());
    CSWFStatement eq(0x9D, 0, "", 0);
    eq.m_operands.push_back(Bin(kOpStrictEq, Var("a"), Lit("1", kValInt)));
    EXPECT_TRUE(eq.IsCaseBranch());
    // Once the condition is marked as rewritten, the statement stops being a case branch.
    eq.m_operands[0]->m_untouched = false;
    EXPECT_FALSE(eq.IsCaseBranch());
}

}  // namespace
