// Structuring passes over the statement list: loops, switch, if/else,
// statement rewriting and block-end repair. Every text test is made on the
// uncoloured text so the coloured page and the saved text get one structure.
#include <algorithm>

#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFActionDecompiler.h"

namespace {

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

// Returns the nearest statement before `from`, stepping back over block-end markers. It returns
// end() as a "none" answer when `from` is the first statement. If every earlier statement is a
// block end, it stops on the first statement even though that is an end too.
CSWFActionDecompiler::StatementIt CSWFActionDecompiler::StepBackOverEnds(StatementIt from)
{
    if (from == m_statements.begin()) return m_statements.end();
    StatementIt it = std::prev(from);
    while ((*it)->IsBlockEnd() && it != m_statements.begin() && CanWalk()) --it;
    return it;
}

// Rewrites one statement in place as a structural statement and rebuilds its text from its first
// operand. The operand is stored back through the reference, so later passes read the rewritten
// condition.
void CSWFActionDecompiler::ChangeStatement(StatementIt position, uint16_t type)
{
    CSWFStatement* s = *position;
    std::string cond;
    if (!s->m_operands.empty() && s->m_operands[0]) {
        CSWFOperand*& c = s->m_operands[0];
        // A do-while tail loops while its condition holds, so the condition is kept as is. An
        // else-if reuses an if whose condition was already negated when it became an if, so
        // negating it again here would flip it back.
        if (type == kStDoEnd || type == kStElseIf) {
            c = c->GetBeautyExp();
            cond = c->m_text;
        } else if (type == kStForIn) {
            cond = (c->m_child1 ? c->m_child1->StringToVal() : std::string()) + " " + Colour("in", 0) + " " +
                   (c->m_child2 ? c->m_child2->StringToVal() : std::string());
        } else {
            c = c->GetNotExp()->GetBeautyExp();
            cond = c->m_text;
        }
    }
    std::string text;
    switch (type) {
    case kStDo: text = Colour("do", 0); break;
    case kStDoEnd:
    case kStWhile: text = Colour("while", 0) + " (" + cond + ")"; break;
    case kStWhileEnd: text = Colour("// end while", 1); break;
    case kStFor:
    case kStForIn: text = Colour("for", 0) + " (" + cond + ")"; break;
    case kStForEnd: text = Colour("// end for", 1); break;
    case kStBreak: text = Colour("break", 0) + ";"; break;
    case kStContinue: text = Colour("continue", 0) + ";"; break;
    case kStIf: text = Colour("if", 0) + " (" + cond + ")"; break;
    case kStElse: text = Colour("else", 0); break;
    case kStElseIf: text = Colour("else", 0) + " " + Colour("if", 0) + " (" + cond + ")"; break;
    case kStIfEnd: text = Colour("// end if", 1); break;
    // Types without a case here get an empty text.
    default: break;
    }
    s->m_type = type;
    // Clearing the action code stops later passes that look for If or Jump actions from matching
    // this statement again.
    s->m_code = 0;
    s->m_text = std::move(text);
}

// ---- loops -------------------------------------------------------------------

void CSWFActionDecompiler::ProcDo()
{
    for (StatementIt it = m_statements.begin(); it != m_statements.end() && CanWalk();) {
        CSWFStatement* s = *it;
        // Each conditional jump backwards is taken as the tail of a do-while. Its target, searched
        // backwards, is the head of the loop.
        if (s->m_code != kActionIf || !s->IsJumpBack()) {
            ++it;
            continue;
        }
        StatementIt head = ReverseFindStatEntry(it, s->m_target);
        if (head == m_statements.end()) {
            ++it;
            continue;
        }
        // A test that jumps to itself on "null != null" can never loop, so it is deleted. The
        // offset index is marked stale because the list lost an element.
        if (head == it && !s->m_operands.empty() && s->m_operands[0] &&
            Plain(s->m_operands[0]->m_text) == "null != null") {
            delete s;
            it = m_statements.erase(it);
            m_indexValid = false;
            continue;
        }
        // The new do statement is inserted before the loop head and records the tail's offset as
        // its block end.
        auto* start = new CSWFStatement(kStDo, 0, s->m_target, Colour("do", 0), s->m_target + 1);
        start->m_endOffset = s->m_offset;
        m_statements.insert(head, start);
        ChangeStatement(it, kStDoEnd);
        ++it;
    }
}

// Recognises `if (c) jump out; body; jump back` as a while loop. `it` is the exit test and `e` is
// where it lands. `p` is the backward jump before `e`. `b` is that jump's target, and `q` is the
// first statement at or after `b` that is not a block end.
void CSWFActionDecompiler::ProcWhile()
{
    for (StatementIt it = m_statements.begin(); it != m_statements.end() && CanWalk(); ++it) {
        CSWFStatement* s = *it;
        if (s->m_code != kActionIf || !s->IsJumpForward()) continue;
        StatementIt e = FindStatEntry(it, s->m_target);
        if (e == m_statements.end()) continue;
        StatementIt p = StepBackOverEnds(e);
        if (p == m_statements.end() || !(*p)->IsJumpBack()) continue;
        StatementIt b = ReverseFindStatEntry(p, (*p)->m_target);
        if (b == m_statements.end()) continue;
        StatementIt q = b;
        while (q != m_statements.end() && (*q)->IsBlockEnd() && CanWalk()) ++q;
        if (q == m_statements.end()) continue;
        // The backward jump lands straight on the test, so this is a plain while. The test and the
        // back jump become the loop's head and end.
        if (q == it) {
            ChangeStatement(p, kStWhileEnd);
            ChangeStatement(it, kStWhile);
            s->m_endOffset = (*p)->m_offset;
            continue;
        }
        // Anything between `q` and the test must come before the test in the bytecode; otherwise
        // the shape is not a loop head.
        if ((*q)->m_offset >= s->m_offset) continue;
        // Statements before the test that run on every round join the condition.
        bool ok = true, any = false;
        StatementIt r = q;
        for (; r != m_statements.end() && r != it; ++r) {
            if (!CanWalk()) {
                ok = false;
                break;
            }
            uint16_t t = (*r)->m_type;
            if (t != kStPlain && t != kStHidden) {
                ok = false;
                break;
            }
            any = any || t == kStPlain;
        }
        // The fold is abandoned on a structural statement, a walk limit, or a run with no visible
        // statement. `r != it` also catches a test that was never reached.
        if (!ok || !any || r != it) continue;
        // A step-first for loop claims these statements as its step instead.
        if (StepFirstFor(b, q, it, p)) continue;
        std::string collected;
        for (r = q; r != it; ++r) {
            CSWFStatement* x = *r;
            if (x->m_type != kStPlain) continue;
            // A declaration cannot stand inside a condition; locals are function-wide anyway.
            size_t from = StartsWith(x->m_text, "var ") ? 4 : 0;
            // The trailing character (the semicolon) is dropped. For example, "var i = f();" gives
            // "i = f()", then ", " is added.
            if (x->m_text.size() > from) collected += x->m_text.substr(from, x->m_text.size() - 1 - from) + ", ";
            x->m_type = kStHidden;
        }
        ChangeStatement(p, kStWhileEnd);
        ChangeStatement(it, kStWhile);
        s->m_endOffset = (*p)->m_offset;
        std::string plain = Plain(s->m_text);
        // After ChangeStatement the plain text reads "while (cond)". Taking 7 characters off the
        // front and one off the back leaves the condition, so "while (a < b)" (13 chars) gives "a
        // < b".
        std::string cond = plain.size() > 8 ? plain.substr(7, plain.size() - 8) : std::string();
        // If the folded statements already contain the condition, only they are kept, and their
        // final ", " is cut off.
        if (Plain(collected).find(cond) == std::string::npos)
            s->m_text = "while (" + collected + cond + ")";
        else
            s->m_text = "while (" + collected.substr(0, collected.size() - 2) + ")";
    }
}

// The initialiser text for a for loop. A register store whose plain text lacks "var" gets the
// keyword prefixed. All other statements keep their text.
std::string CSWFActionDecompiler::ForInitText(const CSWFStatement* init) const
{
    if (init->m_code == kActionStoreRegister && Plain(init->m_text).find("var") == std::string::npos)
        return Colour("var", 0) + " " + init->m_text;
    return init->m_text;
}

// Some compilers put a for loop's step ahead of its test and jump over the
// step on entry: `init; jump test; step: ...; test: if (!cond) end; body;
// jump step`. Read as a while, the step would run before the first round.
bool CSWFActionDecompiler::StepFirstFor(StatementIt head, StatementIt first, StatementIt test, StatementIt back)
{
    // The jump over the step must be the statement just before the loop head. It must be a plain
    // forward jump that lands after the last step statement and no later than the test.
    if (head == m_statements.begin()) return false;
    StatementIt j = std::prev(head);
    CSWFStatement* jump = *j;
    CSWFStatement* lastStep = *std::prev(test);
    if (jump->m_code != kActionJump || jump->m_type != kStPlain || !jump->IsJumpForward() ||
        jump->m_target <= lastStep->m_offset || jump->m_target > (*test)->m_offset)
        return false;
    // Every visible statement between the loop head and the test is joined into the step text,
    // each without its final character.
    std::vector<CSWFStatement*> steps;
    for (StatementIt r = first; r != test; ++r)
        if ((*r)->m_type == kStPlain) steps.push_back(*r);
    std::string stepText;
    for (CSWFStatement* x : steps) {
        if (x->m_text.empty()) continue;
        if (!stepText.empty()) stepText += ", ";
        stepText += x->m_text.substr(0, x->m_text.size() - 1);
        x->m_type = kStHidden;
    }
    // The statement before the jump starts the loop when it sets the stepped variable.
    std::string initText;
    // The init is taken only with a single step. It must be the statement before the jump, use the
    // same store action as the step, and store to the same target text.
    if (j != m_statements.begin() && steps.size() == 1) {
        CSWFStatement* init = *std::prev(j);
        CSWFStatement* step = steps.front();
        bool stores = init->m_type == kStPlain &&
                      (init->m_code == kActionStoreRegister || init->m_code == kActionSetVariable ||
                       init->m_code == kActionVar) &&
                      init->m_code == step->m_code;
        if (stores && init->m_operands.size() >= 2 && step->m_operands.size() >= 2 && init->m_operands[0] &&
            step->m_operands[0] && init->m_operands[0]->m_text == step->m_operands[0]->m_text &&
            !init->m_text.empty()) {
            initText = ForInitText(init);
            // Drops the initialiser's trailing semicolon, because the for text supplies its own
            // separators.
            initText.pop_back();
            init->m_type = kStHidden;
        }
    }
    // The entry jump is hidden.
    jump->m_type = kStHidden;
    CSWFStatement* s = *test;
    // Routing the test through the while rewrite negates its condition into the operand. The type
    // and text are then replaced with the for form.
    ChangeStatement(test, kStWhile);
    s->m_type = kStFor;
    s->m_endOffset = (*back)->m_offset;
    std::string cond = s->m_operands.empty() || !s->m_operands[0] ? std::string() : s->m_operands[0]->m_text;
    s->m_text = Colour("for", 0) + " (" + initText + "; " + cond + "; " + stepText + ")";
    (*back)->m_type = kStForEnd;
    (*back)->m_code = 0;
    (*back)->m_text = Colour("// end of for", 1);
    // Returning true tells ProcWhile that these statements are already folded.
    return true;
}

// Turns a while whose condition is `null != obj` into for-in when the next statement stores an
// object into a variable. That stored-to variable becomes the loop variable.
void CSWFActionDecompiler::ProcForIn()
{
    for (StatementIt it = m_statements.begin(); it != m_statements.end() && CanWalk(); ++it) {
        CSWFStatement* w = *it;
        if (w->m_type != kStWhile || w->m_operands.empty() || !w->m_operands[0]) continue;
        CSWFOperand* c = w->m_operands[0];
        if (c->m_operator != kOpNe || !c->m_child1 || c->m_child1->m_valueType != kValNull || !c->m_child2 ||
            !c->m_child2->IsObj())
            continue;
        StatementIt n = std::next(it);
        if (n == m_statements.end()) continue;
        CSWFStatement* ns = *n;
        if ((ns->m_code != kActionSetVariable && ns->m_code != kActionVar && ns->m_code != kActionStoreRegister) || ns->m_operands.size() < 2 ||
            !ns->m_operands[0] || !ns->m_operands[1] || !ns->m_operands[1]->IsObj())
            continue;
        // The statement at the loop's end offset, if found, is relabelled as the for-in end.
        StatementIt e = FindStatEntry(it, w->m_endOffset);
        if (e != m_statements.end()) {
            (*e)->m_type = kStForEnd;
            (*e)->m_text = Colour("// end of for...in", 1);
        }
        ns->m_type = kStHidden;
        // A clone of the store target replaces the null side of the condition. The old child is
        // freed because the condition owns it. Var and register stores print with "var".
        CSWFOperand* var = ns->m_operands[0]->Clone();
        var->m_kind = kKindVar;
        if (ns->m_code == kActionVar || ns->m_code == kActionStoreRegister) var->m_text = Colour("var", 0) + " " + var->m_text;
        delete c->m_child1;
        c->m_child1 = var;
        ChangeStatement(it, kStForIn);
    }
}

// Turns a while into a for when the statement before it and the last statement before its end both
// store to the same target. Both must use the same kind of store, either both register stores or
// both variable sets.
void CSWFActionDecompiler::ProcFor()
{
    for (StatementIt it = m_statements.begin(); it != m_statements.end() && CanWalk(); ++it) {
        CSWFStatement* w = *it;
        if (w->m_type != kStWhile || it == m_statements.begin()) continue;
        CSWFStatement* init = *std::prev(it);
        StatementIt e = FindStatEntry(it, w->m_endOffset);
        if (e == m_statements.end()) continue;
        StatementIt u = StepBackOverEnds(e);
        if (u == m_statements.end()) continue;
        CSWFStatement* update = *u;
        bool registers = init->m_code == kActionStoreRegister && update->m_code == kActionStoreRegister;
        bool variables = init->m_code == kActionSetVariable && update->m_code == kActionSetVariable;
        if ((!registers && !variables) || init->m_operands.size() < 2 || update->m_operands.size() < 2) continue;
        if (!init->m_operands[0] || !update->m_operands[0] || !init->m_operands[1] || !update->m_operands[1] ||
            init->m_operands[0]->m_text != update->m_operands[0]->m_text || w->m_operands.empty() ||
            !w->m_operands[0])
            continue;
        // Clones of both stores' target and value are appended to the loop statement, so it still
        // carries them once the stores are hidden.
        for (CSWFOperand* o : {init->m_operands[0], init->m_operands[1], update->m_operands[0],
                               update->m_operands[1]})
            w->m_operands.push_back(o->Clone());
        init->m_type = kStHidden;
        update->m_type = kStHidden;
        w->m_type = kStFor;
        (*e)->m_type = kStForEnd;
        (*e)->m_text = Colour("// end of for", 1);
        std::string updateText = update->m_text.empty() ? std::string()
                                                        : update->m_text.substr(0, update->m_text.size() - 1);
        // The init text keeps its own semicolon as the first separator. For example, "var i = 0;"
        // with "i < n" and "i++;" gives "for (var i = 0; i < n; i++)".
        w->m_text = Colour("for", 0) + " (" + ForInitText(init) + " " + w->m_operands[0]->m_text + "; " +
                    updateText + ")";
    }
}

// Marks jumps inside loops as break or continue. `starts` and `ends` form a stack of the offset
// ranges of open blocks. Any statement with an end offset opens a range, except an if.
void CSWFActionDecompiler::ProcJump()
{
    std::vector<uint32_t> starts, ends;
    uint32_t curStart = 0, curEnd = 0;
    for (StatementIt it = m_statements.begin(); it != m_statements.end() && CanWalk(); ++it) {
        CSWFStatement* x = *it;
        // Once a statement passes the innermost end, ranges are popped until one contains it
        // again. The current range is zero when the stack runs empty.
        if (x->m_offset > curEnd) {
            curStart = curEnd = 0;
            while (!starts.empty() && x->m_offset > curEnd) {
                starts.pop_back();
                ends.pop_back();
                if (!starts.empty()) {
                    curStart = starts.back();
                    curEnd = ends.back();
                }
            }
        }
        if (x->m_endOffset != 0 && x->m_type != kStIf) {
            starts.push_back(x->m_offset);
            ends.push_back(x->m_endOffset);
            curStart = x->m_offset;
            curEnd = x->m_endOffset;
        }
        // A loop may start at offset 0: being inside one is its own state.
        bool inLoop = !starts.empty();
        if (!inLoop || x->m_code != kActionJump) continue;
        if (x->IsJumpForward()) {
            // A forward jump past the innermost block's end leaves it, so it becomes a break.
            if (x->m_target > curEnd) {
                ChangeStatement(it, kStBreak);
                continue;
            }
            // A forward jump whose first visible landing statement sits exactly at the block's end
            // offset becomes a continue.
            StatementIt y = FindStatEntry(it, x->m_target);
            while (y != m_statements.end() && (*y)->m_type == kStHidden && CanWalk()) ++y;
            if (y != m_statements.end() && (*y)->m_offset == curEnd) ChangeStatement(it, kStContinue);
        } else if (x->IsJumpBack() && x->m_target <= curStart) {
            ChangeStatement(it, kStContinue);
        }
    }
}

// ---- switch and if/else ------------------------------------------------------

void CSWFActionDecompiler::ProcSwitch()
{
    // One case of the switch: its body's start offset, its label text, and whether it came from
    // the default jump.
    struct Entry {
        uint32_t target;
        std::string label;
        bool isDefault;
    };
    for (StatementIt it = m_statements.begin(); it != m_statements.end() && CanWalk(); ++it) {
        CSWFStatement* s = *it;
        // A switch starts at a forward conditional jump that tests a case value.
        if (s->m_code != kActionIf || !s->IsJumpForward() || !s->IsCaseBranch()) continue;
        std::vector<Entry> entries;
        std::vector<CSWFStatement*> tests;
        bool hasDefault = false, ok = true;
        // Case tests are collected until the first test's target is reached. A forward jump ends
        // the run as the default, and so does a return once two cases exist. Any other statement
        // abandons the switch.
        for (StatementIt j = it;; ++j) {
            if (j == m_statements.end() || (*j)->m_offset == s->m_target || !CanWalk()) break;
            CSWFStatement* t = *j;
            if (t->m_code == kActionIf && t->IsJumpForward() && t->IsCaseBranch()) {
                const CSWFOperand* value = t->m_operands[0]->m_child1;
                entries.push_back({t->m_target, value ? value->m_text : std::string(), false});
                tests.push_back(t);
            } else if (t->m_code == kActionJump && t->IsJumpForward()) {
                entries.push_back({t->m_target, std::string(), true});
                tests.push_back(t);
                hasDefault = true;
                break;
            } else if (t->m_code == kActionReturn && entries.size() >= 2) {
                entries.push_back({t->m_target, std::string(), true});
                tests.push_back(t);
                hasDefault = true;
                break;
            } else {
                ok = false;
                break;
            }
        }
        if (!ok || entries.empty()) continue;
        // Clearing the codes keeps later passes from reading the tests as ifs or jumps.
        for (CSWFStatement* t : tests) t->m_code = 0;
        // Each label stays with its own test's target.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.target < b.target; });
        size_t n = entries.size();
        uint32_t last = entries.back().target;
        uint32_t end = last;
        StatementIt first = FindStatEntry(it, entries.front().target);
        StatementIt limit = FindStatEntry(it, last);
        // Inside the case bodies, forward jumps reaching the last target or beyond become breaks.
        // Each one moves the switch end to its target, and the search limit moves with it.
        for (StatementIt j = first; j != m_statements.end() && j != limit && CanWalk(); ++j) {
            CSWFStatement* x = *j;
            if (x->m_code == kActionJump && x->IsJumpForward() && x->m_target >= last) {
                ChangeStatement(j, kStBreak);
                end = last = x->m_target;
                limit = FindStatEntry(j, x->m_target);
            }
        }
        // The switched expression is the second child of the first test's comparison. It prints as
        // "null" when missing.
        std::string expr = s->m_operands[0]->m_child2 ? s->m_operands[0]->m_child2->m_text : std::string("null");
        m_statements.insert(first, new CSWFStatement(kStSwitch, kActionIf, s->m_offset,
                                                     Colour("switch", 0) + " (" + expr + ")", s->m_offset));
        for (size_t i = 0; i < n; ++i) {
            uint32_t t = entries[i].target;
            uint32_t t2 = i + 1 < n ? entries[i + 1].target : end;
            const std::string& label = entries[i].label;
            // Cases with equal targets share one body. The earlier one gets only a "case x:" line
            // with no end, so it falls through to the next.
            if (t == t2) {
                if (!label.empty())
                    m_statements.insert(FindStatEntry(it, t),
                                        new CSWFStatement(kStPlain, 1, t - 1,
                                                          Colour("case", 0) + " " + label + ":", t));
                continue;
            }
            // A case is printed as default only when the collection loop actually found a default
            // jump or return.
            bool isDefault = entries[i].isDefault && hasDefault;
            std::string text = isDefault ? Colour("default", 0) + ":" : Colour("case", 0) + " " + label + ":";
            m_statements.insert(FindStatEntry(it, t),
                                new CSWFStatement(isDefault ? kStDefault : kStCase, kActionIf, t, text, t));
            // Each case end goes before the statement at the next case's start, or at the switch
            // end for the last case. Its offset is one less than that point.
            m_statements.insert(FindStatEntry(it, t2),
                                new CSWFStatement(isDefault ? kStDefaultEnd : kStCaseEnd, 1, t2 - 1, "", end));
        }
        // The switch end is searched from the last limit, so it lands after the final break
        // target.
        m_statements.insert(FindStatEntry(limit, end),
                            new CSWFStatement(kStSwitchEnd, 1, end - 1, Colour("// End of switch", 1), end));
    }
}

void CSWFActionDecompiler::ProcBranch()
{
    // Every forward conditional jump becomes an if. An end marker is inserted before its target
    // with offset t-1, so it orders ahead of the target. The if keeps a pointer to that marker.
    for (StatementIt it = m_statements.begin(); it != m_statements.end() && CanWalk(); ++it) {
        CSWFStatement* x = *it;
        if (x->m_code != kActionIf || !x->IsJumpForward()) continue;
        uint32_t t = x->m_target;
        StatementIt y = FindStatEntry(it, t);
        if (y == m_statements.end()) continue;
        ChangeStatement(it, kStIf);
        StatementIt end = m_statements.insert(y, new CSWFStatement(kStIfEnd, 0, t - 1, Colour("// end if", 1), t));
        x->m_endOffset = t;
        x->m_endStatement = *end;
    }

    std::vector<CSWFStatement*> openIfs, openEnds;
    for (StatementIt it = m_statements.begin(); it != m_statements.end() && CanWalk(); ++it) {
        CSWFStatement* x = *it;
        // Ifs whose end marker is at or before the current offset are closed.
        while (!openEnds.empty() && openEnds.back()->m_offset <= x->m_offset) {
            openIfs.pop_back();
            openEnds.pop_back();
        }
        if (x->m_type == kStIf && x->m_endStatement) {
            // An if ending beyond the enclosing if's end would overlap it and cannot nest. The if
            // and its end marker are both hidden.
            if (!openEnds.empty() && openEnds.back()->m_offset < x->m_endStatement->m_offset) {
                x->m_type = kStHidden;
                x->m_endStatement->m_type = kStHidden;
            } else {
                openIfs.push_back(x);
                openEnds.push_back(x->m_endStatement);
            }
        }
        StatementIt next = std::next(it);
        // A forward jump that lies directly before the innermost open if's end marker gives that
        // if an else. ActionJump takes 5 bytes, so a target of offset+5 is the next action, and
        // such a jump is ignored.
        if (x->m_code != kActionJump || !x->IsJumpForward() || x->m_target <= static_cast<uint64_t>(x->m_offset) + 5 ||
            next == m_statements.end() || (*next)->m_type != kStIfEnd || openEnds.empty() ||
            openEnds.back() != *next)
            continue;
        CSWFStatement* f = openIfs.back();
        CSWFStatement* end = *next;
        openIfs.pop_back();
        openEnds.pop_back();
        bool makeElse;
        // At the outermost level an else is made unless the marker was already moved for an else.
        // When nested, the jump must not go past the enclosing if's end plus one; otherwise it
        // only leaves the block and is hidden.
        if (openEnds.empty())
            makeElse = !StartsWith(Plain(end->m_text), "// end else if");
        else
            makeElse = x->m_target <= static_cast<uint64_t>(openEnds.back()->m_offset) + 1;
        if (!makeElse) {
            x->m_type = kStHidden;
            continue;
        }
        uint32_t target = x->m_target;
        // The jump becomes the else. The end marker is moved to just before the jump's target and
        // relabelled, then pushed again so the else body is tracked as open.
        ChangeStatement(it, kStElse);
        end->m_offset = target - 1;
        end->m_target = target;
        end->m_text = Colour("// end else if", 1);
        StatementIt where = FindStatEntry(std::next(next), target);
        m_statements.splice(where, m_statements, next);
        openIfs.push_back(f);
        openEnds.push_back(end);
        f->m_endOffset = target;
    }
}

// Merges an else followed by an if ending at the else's target into an else-if. The else is
// hidden, and the first if-end from target-1 onwards is hidden, so the chain closes only once.
void CSWFActionDecompiler::ProcElse()
{
    for (StatementIt it = m_statements.begin(); it != m_statements.end() && CanWalk(); ++it) {
        CSWFStatement* e = *it;
        if (e->m_type != kStElse) continue;
        StatementIt n = std::next(it);
        while (n != m_statements.end() && (*n)->m_type == kStHidden && CanWalk()) ++n;
        if (n == m_statements.end() || (*n)->m_type != kStIf || (*n)->m_endOffset != e->m_target) continue;
        e->m_type = kStHidden;
        ChangeStatement(n, kStElseIf);
        StatementIt f = FindStatEntry(it, e->m_target ? e->m_target - 1 : 0);
        while (f != m_statements.end() && (*f)->m_type != kStIfEnd && CanWalk()) ++f;
        if (f != m_statements.end()) (*f)->m_type = kStHidden;
    }
}

// Repairs nesting with a stack of open block types. Types outside 128..165, and break or continue,
// are skipped. An end that matches the top pops it. An else or else-if takes the place of an open
// if or else-if.
void CSWFActionDecompiler::ArrangeBlockEnd()
{
    std::vector<uint16_t> open;
    for (StatementIt it = m_statements.begin(); it != m_statements.end() && CanWalk();) {
        CSWFStatement* x = *it;
        uint16_t t = x->m_type;
        if (t < 128 || t > 165 || t == kStBreak || t == kStContinue) {
            ++it;
            continue;
        }
        if (x->IsBlockStart()) {
            open.push_back(t);
            ++it;
            continue;
        }
        bool middle = t == kStElse || t == kStElseIf;
        // An end or middle with nothing open closes nothing and is hidden.
        if (open.empty()) {
            x->m_type = kStHidden;  // closes nothing
            ++it;
            continue;
        }
        uint16_t top = open.back();
        uint16_t want = CSWFStatement::GetMatchedEndType(top);
        if (t == want || (middle && (top == kStIf || top == kStElseIf))) {
            open.pop_back();
            if (middle) open.push_back(t);
            ++it;
            continue;
        }
        // On a mismatch, the next matching end of the top block is moved before `x`. This closes
        // the top block first; the iterator is not advanced, so `x` is checked again.
        StatementIt found = std::next(it);
        while (found != m_statements.end() && (*found)->m_type != want && CanWalk()) ++found;
        if (found != m_statements.end() && (*found)->m_type == want) {
            // The moved end closes the top block; x is looked at again.
            m_statements.splice(it, m_statements, found);
            open.pop_back();
            continue;
        }
        if (middle) open.push_back(t);
        ++it;
    }
}

// ---- statement rewriting -------------------------------------------------------

void CSWFActionDecompiler::ProcExpression()
{
    // Setting a variable to an increment or decrement of itself prints as that expression alone.
    // For example, the text becomes "i++;".
    for (StatementIt it = m_statements.begin(); it != m_statements.end() && CanWalk(); ++it) {
        CSWFStatement* x = *it;
        if (x->m_code == kActionSetVariable && x->m_operands.size() >= 2 && x->m_operands[0] && x->m_operands[1]) {
            const CSWFOperand* v = x->m_operands[1];
            if ((v->m_operator == kOpInc || v->m_operator == kOpDec) && v->m_child1 &&
                x->m_operands[0]->m_text == v->m_child1->m_text)
                x->m_text = v->m_text + ";";
        }
        if (!IsCommaStatement(x)) continue;
        // Runs of comma statements are joined into one parenthesised list. substr(1, size-3)
        // strips the leading "(" and the trailing ");", so "(a);" gives "a".
        std::string inner = x->m_text.substr(1, x->m_text.size() - 3);
        StatementIt y = std::next(it);
        for (; y != m_statements.end() && IsCommaStatement(*y) && CanWalk(); ++y) {
            inner += ", " + (*y)->m_text.substr(1, (*y)->m_text.size() - 3);
            (*y)->m_type = kStHidden;
        }
        x->m_text = "(" + inner + ");";
        // Moving the iterator to the last joined statement lets the loop's increment continue
        // after the run.
        it = std::prev(y);  // the joined statements are done
    }
}

// A goto directly followed by play is printed as one gotoAndPlay call, and the play is hidden and
// cleared.
void CSWFActionDecompiler::ProcGotoAndPlay()
{
    for (StatementIt it = m_statements.begin(); it != m_statements.end() && CanWalk(); ++it) {
        CSWFStatement* x = *it;
        if (x->m_code != kActionGotoFrame && x->m_code != kActionGotoLabel && x->m_code != kActionGotoFrame2) continue;
        StatementIt n = std::next(it);
        if (n == m_statements.end() || (*n)->m_code != kActionPlay || x->m_operands.empty() || !x->m_operands[0]) continue;
        const CSWFOperand* f = x->m_operands[0];
        std::string frame;
        // A label goes through ContraryHTMLBrackets and LiteralOf before colouring. A literal
        // string frame gets the same colour. Other expressions keep their text.
        if (x->m_code == kActionGotoLabel)
            frame = Colour(LiteralOf(CHTMLTag::Instance()->ContraryHTMLBrackets(f->m_text)), 2);
        else if (f->m_kind == 0 && f->m_valueType == kValString)
            frame = Colour(f->m_text, 2);
        else
            frame = f->m_text;
        x->m_text = Colour("gotoAndPlay", 0) + "(" + frame + ");";
        (*n)->m_type = kStHidden;
        (*n)->m_code = 0;
        (*n)->m_text.clear();
    }
}

void CSWFActionDecompiler::ProcTellTarget()
{
    // Counts the tellTarget blocks left open: each SetTarget statement adds one if it opens a
    // tellTarget and removes one otherwise. ifFrameLoaded starts and ends are counted the same
    // way.
    int64_t tell = 0, frames = 0;
    for (const CSWFStatement* s : m_statements) {
        if (s->m_code == kActionSetTarget2 || s->m_code == kActionSetTarget) tell += s->m_type == kStTellTarget ? 1 : -1;
        if (s->m_type == kStIfFrameLoaded) ++frames;
        if (s->m_type == kStIfFrameLoadedEnd) --frames;
    }
    // Each still-open block gets an end statement appended to the list, at one before the action
    // offset. A count of zero or less appends nothing.
    uint32_t offset = m_actionOffset ? m_actionOffset - 1 : 0;
    for (int64_t i = 0; i < tell; ++i)
        m_statements.push_back(
            new CSWFStatement(kStTellTargetEnd, kActionSetTarget, offset, "// End of TellTarget", m_actionOffset));
    for (int64_t i = 0; i < frames; ++i)
        m_statements.push_back(
            new CSWFStatement(kStIfFrameLoadedEnd, 0, offset, "// End of ifFrameLoaded", m_actionOffset));
}

