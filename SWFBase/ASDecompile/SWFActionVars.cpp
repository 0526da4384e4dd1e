// Variables, properties, members, calls, objects, clip control and URL actions.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "SWFBase/ASDecompile/SWFActionDecompiler.h"
#include "SWFBase/ASDecompile/SWFMovieProperty.h"

// GCC 12 reports -Wrestrict false positives inside std::string where text is
// put before a temporary string ("x" + s); silenced for this file.
#pragma GCC diagnostic ignored "-Wrestrict"

namespace {

void AddUnique(std::vector<std::string>& list, const std::string& name)
{
    // Linear scan: a name is appended only on its first sighting, so the list keeps
    // first-appearance order.
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

// Property name for an index from the file; out-of-table indexes print as numbers.
std::string PropertyName(const CSWFOperand* index)
{
    // Indexes from 0 to kMoviePropertyCount - 1 map to names; any other, such as -1, prints as
    // "-1".
    int i = index->GetIntValue();
    if (i >= 0 && i < kMoviePropertyCount) return MoviePropertyName(i);
    return std::to_string(i);
}

// A method name of undefined, null or the empty string: the call goes to the
// object itself.
bool IsNoName(const CSWFOperand* method)
{
    // Only constants qualify. String literals keep their quotes in m_text, so the empty string
    // compares as two quote characters.
    if (method->m_kind != 0) return false;
    switch (method->m_valueType) {
    case kValNull:
    case kValUndefined: return true;
    case kValString: return method->m_text == "\"\"";
    default: return false;
    }
}

// A variable name or path as the language writes it (a, _root.a, /a:b).
bool IsVariablePath(const std::string& text)
{
    // Empty text and a leading digit are rejected; e.g. "_root.a" passes, while "1a" and "a b"
    // fail. Bytes of 0x80 and up pass, so non-ASCII names stay bare.
    if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
    for (unsigned char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' ||
              c == '.' || c == ':' || c == '/' || c >= 0x80))
            return false;
    return true;
}

// A constant name read as a variable; one that no path can spell reads as
// eval("name"), so that movie text never prints as code.
void NameAsVariable(CSWFOperand* op)
{
    // The constant test and the quoted literal are captured first because ChangeToVar rewrites
    // m_kind and m_text. If the rewritten text is no path, eval() wraps the original quoted
    // literal.
    const bool constant = op->m_kind == 0 && op->m_valueType == kValString && op->m_text.size() >= 2;
    const std::string literal = op->m_text;
    op->ChangeToVar();
    if (constant && !IsVariablePath(op->m_text)) op->m_text = "eval(" + literal + ")";
}

bool StartsWithNoCase(const std::string& text, size_t at, const char* prefix)
{
    size_t n = std::strlen(prefix);
    return text.size() >= at + n && strncasecmp(text.c_str() + at, prefix, n) == 0;
}

}  // namespace

// ---- variables, properties and members ------------------------------------

void CSWFActionDecompiler::ParseActionGetVariable()
{
    NoteClassCandidate();
    CSWFOperand* top = GetTopOp();
    // A constant names the variable; any other value (a register, a call, a
    // parameter) holds the name, read back as eval(value). Variables and
    // expressions get their eval() from ChangeToVar.
    const bool named = top->m_kind & (kKindExp | kKindVar);
    // Registers and computed values are excluded even though their kind is 0, so they fall to the
    // eval(value) branch.
    const bool constant = top->m_kind == 0 && top->m_valueType != kValRegister && top->m_valueType != kValComputed;
    NameAsVariable(top);
    if (!named && !constant) {
        top->m_text = "eval(" + top->m_text + ")";
    } else if (top->m_text == "/:$version") {
        top->m_text = "getVersion()";
        top->m_kind = kKindFun;
    } else if (!CSWFOperand::IsIdentifierStr(top->m_text)) {
        top->m_text = "eval(\"" + top->m_text + "\")";
    } else if (top->m_text == "true") {
        top->m_text = "eval(" + top->m_text + ")";
    }
    Limit(top);
}

void CSWFActionDecompiler::ParseActionSetVariable()
{
    // The value is pushed last, so it pops first.
    CSWFOperand* value = PopTopOp();
    CSWFOperand* name = PopTopOp();
    std::string text;
    // A computed name, or a plain variable read from another name, can only be assigned through
    // set(). Member paths keep the direct "a.b = v" form.
    if (name->IsExp() || (name->IsVar() && !name->IsMember())) {
        text = "set(" + name->m_text + ", " + value->m_text + ");";
    } else {
        if (!name->IsVar()) NameAsVariable(name);
        text = name->m_text + " = " + LiteralText(value) + ";";
    }

    bool increment = false;
    // This matches a value that increments or decrements the very variable being assigned, which
    // is the shape of i++ or i--.
    if (value->IsExp() && (value->m_operator == kOpInc || value->m_operator == kOpDec) && value->m_child1 &&
        value->m_child1->m_text == name->m_text) {
        if (!m_opStack.empty()) {
            CSWFOperand* top = m_opStack.back();
            // The same variable still on the stack with operands above the base means the
            // increment is used as a value. It is folded into that expression, and the popped pair
            // is freed because nothing else holds it.
            if (top->m_text == value->m_child1->m_text && OperandsAboveBase() > 0) {
                DoExp1Parse(value->m_operator, false);
                delete value;
                delete name;
                return;
            }
            // The increment already sits on the stack as that exact expression, so no statement is
            // emitted.
            if (top->m_text == value->m_text) {
                delete value;
                delete name;
                return;
            }
        }
        increment = true;
    }

    // A StoreRegister 0 just before this action keeps the assignment as a value.
    int64_t store = static_cast<int64_t>(m_pos) - 5;
    // This checks the byte five back for a StoreRegister and the byte two back for register 0,
    // i.e. a store directly before this action. The "register 0 store kept" test (push "b", 5,
    // store 0, set) ends in the final else and prints "b = 5;".
    if (InBlock(store) && ByteAt(store) == kActionStoreRegister && ByteAt(static_cast<int64_t>(m_pos) - 2) == 0) {
        CSWFOperand& reg0 = Reg(0);
        reg0.m_kind = kKindExp;
        // pushReg0 tests whether the next action is a Push whose first entry reads register 0, by
        // its type and index bytes. popAfter then tests whether that value is dropped again.
        bool pushReg0 = InBlock(static_cast<int64_t>(m_pos) + 6) && ByteAt(m_pos) == kActionPush &&
                        ByteAt(m_pos + 3) == 4 && ByteAt(m_pos + 4) == 0;
        bool popAfter = pushReg0 && ByteAt(m_pos + 5) == kActionPop;
        if (increment) {
            // The register now reads as the prefix form of the operator on the name.
            reg0.m_text = OperatorText(value->m_operator) + name->m_text;
            delete value;
            delete name;
            if (popAfter) AppendPlain(kActionPop, "(" + reg0.m_text + ");");
        } else if (pushReg0) {
            reg0.DeleteChildren();
            // The register takes the whole assignment as its text, so a later read of register 0
            // prints "name = value". The popped operands move to the statement only when a pop
            // follows; otherwise their text is already copied and they are freed.
            reg0.m_text = name->m_text + " = " + value->m_text;
            reg0.m_operator = kOpAssign;
            if (popAfter) {
                CSWFStatement* s = AppendPlain(kActionSetVariable, "(" + reg0.m_text + ");");
                s->m_operands = {name, value};
            } else {
                delete value;
                delete name;
            }
        } else {
            // No value use follows: keep the assignment as a statement.
            CSWFStatement* s = AppendPlain(kActionSetVariable, text);
            s->m_operands = {name, value};
        }
        reg0.m_valueType = kValRegister;
        return;
    }

    // An unused increment prints as a postfix statement, e.g. "i++;" as in the for header.
    if (increment) text = name->m_text + OperatorText(value->m_operator) + ";";
    CSWFStatement* s = AppendPlain(kActionSetVariable, text);
    s->m_operands = {name, value};
}

void CSWFActionDecompiler::ParseActionGetProperty()
{
    CSWFOperand* index = PopTopOp();
    std::string prop = PropertyName(index);
    delete index;
    CSWFOperand* target = GetTopOp();
    // An empty-string target prints the bare property name; any other target prints
    // getProperty(target, name).
    if (target->m_text == "\"\"")
        target->m_text = prop;
    else
        target->m_text = "getProperty(" + target->m_text + ", " + prop + ")";
    target->m_kind = kKindFun;
    Limit(target);
}

void CSWFActionDecompiler::ParseActionSetProperty()
{
    CSWFOperand* value = PopTopOp();
    CSWFOperand* index = PopTopOp();
    CSWFOperand* target = PopTopOp();
    // The three operands pop in reverse of their push order, and the statement takes ownership of
    // all three.
    CSWFStatement* s = AppendPlain(kActionSetProperty, "setProperty(" + target->m_text + ", " + PropertyName(index) + ", " +
                                             value->m_text + ");");
    s->m_operands = {target, index, value};
}

void CSWFActionDecompiler::ParseActionVar()
{
    CSWFOperand* value = PopTopOp();
    CSWFOperand* name = PopTopOp();
    NameAsVariable(name);
    CSWFStatement* s =
        AppendPlain(kActionVar, Colour("var", 0) + " " + name->m_text + " = " + LiteralText(value) + ";");
    s->m_operands = {name, value};
}

void CSWFActionDecompiler::ParseActionVar2()
{
    CSWFOperand* name = PopTopOp();
    NameAsVariable(name);
    CSWFStatement* s = AppendPlain(kActionVar, Colour("var", 0) + " " + name->m_text + ";");
    s->m_operands = {name};
}

void CSWFActionDecompiler::ParseActionGetMember()
{
    CSWFOperand* name = PopTopOp();
    CSWFOperand* object = GetTopOp();
    // ClassGetMember may take over the whole action; if it does, nothing else here runs.
    if (ClassGetMember(name, object)) return;
    // Expression objects get parentheses so member access binds to the whole expression, e.g. (a +
    // b).c.
    std::string objectText = object->IsExp() ? "(" + object->m_text + ")" : object->m_text;
    // String names use dot access; any other name, such as a register, uses brackets, e.g.
    // o[_loc1].
    if (name->IsString())
        object->m_text = objectText + "." + name->StringToVal();
    else
        object->m_text = objectText + "[" + name->m_text + "]";
    object->m_valueType = kValComputed;
    object->m_kind = kKindVar | kKindMember;
    delete name;
    Limit(object);
}

void CSWFActionDecompiler::ParseActionSetMember()
{
    if (ClassSetMember()) return;
    CSWFOperand* value = PopTopOp();
    CSWFOperand* name = PopTopOp();
    CSWFOperand* object = PopTopOp();
    std::string objectText = object->StringToVal();
    if (object->IsExp()) objectText = "(" + objectText + ")";
    auto* target = new CSWFOperand();
    // The new target owns object and name as children, and UpdateDepth runs once both are
    // attached.
    target->m_text = name->IsString() ? objectText + "." + name->StringToVal() : objectText + "[" + name->m_text + "]";
    target->m_child1 = object;
    target->m_child2 = name;
    target->m_valueType = kValComputed;
    target->m_kind = kKindVar | kKindMember;
    target->UpdateDepth();
    // The target is pushed before the value, so ParseActionSetVariable pops them in its own order
    // and applies its increment and register-0 handling to member assignments too.
    PushOp(target);
    PushOp(value);
    ParseActionSetVariable();
}

// ---- calls and objects -----------------------------------------------------

void CSWFActionDecompiler::ParseActionCallFunction()
{
    CSWFOperand* f = PopTopOp();
    // The argument count sits under the function name on the stack.
    int n = PopCount();
    std::string callee = f->StringToVal();
    if (f->IsExp()) callee = "eval(" + callee + ")";
    delete f;
    DoExpFunParse(callee, n, true);
}

void CSWFActionDecompiler::ParseActionCallMethod()
{
    CSWFOperand* method = PopTopOp();
    CSWFOperand* object = PopTopOp();
    // Order on the stack from the top: method name, object, then argument count.
    int n = PopCount();
    std::string objectText = object->IsExp() ? "(" + object->StringToVal() + ")" : object->m_text;
    std::string callee;
    if (IsNoName(method)) {
        // With no method name the object itself is called, using its unparenthesized text.
        callee = object->m_text;
    } else if (method->IsString()) {
        std::string m = method->StringToVal();
        callee = objectText + "." + m;
        // Inside a class, calls on this are recorded as instance members and calls on the class
        // name as static members, each name once.
        if (m_inClass) {
            if (objectText == "this") AddUnique(m_instanceMembers, m);
            if (objectText == m_className) AddUnique(m_staticMembers, m);
        }
    } else {
        callee = objectText + "[" + method->m_text + "]";
    }
    delete method;
    delete object;
    DoExpFunParse(callee, n, true);
}

void CSWFActionDecompiler::ParseActionNew()
{
    CSWFOperand* ctor = PopTopOp();
    int n = PopCount();
    // The keyword goes through Colour with style 0, and the constructor name prints as its value
    // text.
    std::string callee = Colour("new", 0) + " " + ctor->StringToVal();
    delete ctor;
    DoExpFunParse(callee, n, true);
}

void CSWFActionDecompiler::ParseActionNewMethod()
{
    CSWFOperand* method = PopTopOp();
    CSWFOperand* object = PopTopOp();
    int n = PopCount();
    std::string objectText = object->StringToVal();
    // The text starts with "new "; a method name adds .m or [m], and no name leaves the object as
    // the constructor.
    std::string callee = "new " + objectText;
    if (IsNoName(method)) {
        // No method name: the object itself is the constructor.
    } else if (method->IsString()) {
        std::string m = method->StringToVal();
        callee += "." + m;
        if (m_inClass) {
            if (objectText == "this") AddUnique(m_instanceMembers, m);
            if (objectText == m_className) AddUnique(m_staticMembers, m);
        }
    } else {
        callee += "[" + method->m_text + "]";
    }
    delete method;
    delete object;
    DoExpFunParse(callee, n, true);
}

void CSWFActionDecompiler::ParseActionFLCmd()
{
    int n = PopCount();
    DoExpFunParse("FLCmd", n, true);
}

void CSWFActionDecompiler::ParseActionInitArray()
{
    int n = PopCount();
    std::string text = "[";
    // The first operand popped becomes element 0. String elements are coloured with style 2.
    for (int i = 0; i < n; ++i) {
        CSWFOperand* e = PopTopOp();
        if (i) text += ", ";
        text += e->m_valueType == kValString ? Colour(e->m_text, 2) : e->m_text;
        delete e;
    }
    auto* node = new CSWFOperand();
    node->m_text = text + "]";
    node->m_valueType = kValComputed;
    PushOp(node);
}

void CSWFActionDecompiler::ParseActionInitObject()
{
    int n = PopCount();
    // Each entry needs a key and a value, so the count is capped at half the operands above the
    // base; e.g. a count of 5 over 6 operands reads 3 pairs.
    n = std::min(n, static_cast<int>(OperandsAboveBase() / 2));
    std::vector<std::string> entries;
    for (int i = 0; i < n; ++i) {
        CSWFOperand* value = PopTopOp();
        CSWFOperand* key = PopTopOp();
        entries.push_back(key->StringToVal() + ": " + LiteralText(value));
        delete value;
        delete key;
    }
    std::string text = "{";
    // Entries were collected from the top of the stack down, so they are joined in reverse: pairs
    // popped as c, b, a print as {a, b, c}.
    for (size_t i = entries.size(); i-- > 0;) {
        text += entries[i];
        if (i) text += ", ";
    }
    auto* node = new CSWFOperand();
    node->m_text = text + "}";
    node->m_valueType = kValComputed;
    PushOp(node);
}

// ---- clip control ----------------------------------------------------------

void CSWFActionDecompiler::ParseActionCloneSprite()
{
    // The statement is appended before its operands are popped, and its text is filled in
    // afterwards.
    CSWFStatement* s = AppendPlain(kActionCloneSprite, "");
    CSWFOperand* depth = PopTopOp();
    CSWFOperand* target = PopTopOp();
    CSWFOperand* source = PopTopOp();
    // A depth built as x + 16384 prints as just x. A constant int depth has 16384 taken off, e.g.
    // 16385 prints as 1; the subtraction is done in 64 bits before narrowing.
    if (depth->m_operator == kOpAdd && depth->m_child2 && depth->m_child1 && depth->m_child2->m_kind == 0 &&
        depth->m_child2->GetIntValue() == 16384) {
        depth->m_text = depth->m_child1->m_text;
    } else if (depth->m_kind == 0 && depth->m_valueType == kValInt) {
        depth->m_value.i = static_cast<int32_t>(static_cast<int64_t>(depth->m_value.i) - 16384);
        depth->m_text = std::to_string(depth->m_value.i);
    }
    s->m_text = "duplicateMovieClip(" + source->m_text + ", " + target->m_text + ", " + depth->m_text + ");";
    s->m_operands = {depth, target, source};
}

void CSWFActionDecompiler::ParseActionStartDrag()
{
    CSWFOperand* target = PopTopOp();
    CSWFOperand* lock = PopTopOp();
    // Any nonzero lock value is rewritten in place as the literal true, and zero as false.
    bool locked = lock->GetIntValue() != 0;
    lock->DeleteChildren();
    lock->m_kind = 0;
    lock->m_valueType = kValBool;
    lock->m_value = {};
    lock->m_value.b = locked;
    lock->m_text = locked ? "true" : "false";
    CSWFOperand* constrain = PopTopOp();
    int count = 2;
    // A zero constrain value means only target and lock are passed. Otherwise four bounds popped
    // as y2, x2, y1, x1 are pushed back after target and lock in x1, y1, x2, y2 order, for six
    // arguments.
    if (constrain->GetIntValue() == 0) {
        PushOp(target);
        PushOp(lock);
    } else {
        CSWFOperand* y2 = PopTopOp();
        CSWFOperand* x2 = PopTopOp();
        CSWFOperand* y1 = PopTopOp();
        CSWFOperand* x1 = PopTopOp();
        for (CSWFOperand* o : {target, lock, x1, y1, x2, y2}) PushOp(o);
        count = 6;
    }
    delete constrain;
    DoStatFunParse(kActionStartDrag, "startDrag", count);
}

void CSWFActionDecompiler::ParseActionGotoFrame()
{
    // Frames are stored from zero and printed from one, so a stored 4 prints gotoAndStop(5). The
    // addition in 32 bits keeps 65535 from wrapping.
    uint32_t n = static_cast<uint32_t>(ReadU16()) + 1;
    CSWFStatement* s = AppendPlain(kActionGotoFrame, "gotoAndStop(" + std::to_string(n) + ");");
    auto* frame = new CSWFOperand();
    frame->m_valueType = kValInt;
    frame->m_value.i = static_cast<int32_t>(n);
    frame->m_text = std::to_string(n);
    s->m_operands.push_back(frame);
}

// ---- URLs ------------------------------------------------------------------

void CSWFActionDecompiler::ParseActionGetURL()
{
    std::string url = GetString();
    std::string target = GetString();
    // Both strings come back quoted, which is why the checks below look past the first character.
    std::string u = Escaped(GetBackslashString(url, true));
    std::string t = Escaped(GetBackslashString(target, true));
    const std::string empty = "\"\"";
    std::string text;
    // The prefix check starts at 1 to skip the opening quote, and substr(11) drops that quote plus
    // the ten-character prefix; the quote is then put back in front.
    if (StartsWithNoCase(u, 1, "fscommand:")) {
        std::string command = Colour("\"" + u.substr(11), 2);
        text = t == empty ? "fscommand(" + command + ");" : "fscommand(" + command + ", " + Colour(t, 2) + ");";
    } else if (u == empty) {
        // For a target such as "\"_level2\"", substr(7, size - 8) drops the quote and _level in
        // front and the closing quote, giving 2.
        if (t.compare(0, 7, "\"_level") == 0 && t.size() >= 8)
            text = "unloadMovieNum(" + Colour(t.substr(7, t.size() - 8), 2) + ");";
        else
            text = "unloadMovie(" + Colour(t, 2) + ");";
    } else if (t.compare(0, 7, "\"_level") == 0 && t.size() >= 8) {
        text = "loadMovieNum(" + Colour(u, 2) + ", " + Colour(t.substr(7, t.size() - 8), 2) + ");";
    } else if (t == empty) {
        text = "getURL(" + Colour(u, 2) + ");";
    } else {
        text = "getURL(" + Colour(u, 2) + ", " + Colour(t, 2) + ");";
    }
    CSWFStatement* s = AppendPlain(kActionGetURL, text);
    auto* op = new CSWFOperand();
    op->m_valueType = kValString;
    // The operand keeps the escaped raw URL, not the printed form.
    op->m_text = Escaped(url);
    s->m_operands.push_back(op);
}

void CSWFActionDecompiler::ParseActionGetURL2()
{
    uint8_t flags = ReadU8();
    CSWFOperand* target = PopTopOp();
    CSWFOperand* url = PopTopOp();
    // The top two flag bits give the mode: 1 loads into a target, 2 and 3 load variables, and only
    // 2 also marks a level.
    int mode = flags >> 6;
    bool loadTarget = mode == 1, loadVars = mode >= 2, level = mode == 2;
    const std::string& tt = target->m_text;
    // A target that starts with the exact quoted "_level" and has more text prints its m_child1
    // operand instead. A quoted "_levelN" prints as N. Either way the call becomes a level load.
    if (tt.compare(0, 8, "\"_level\"") == 0) {
        if (tt.size() > 8 && target->m_child1) target->m_text = target->m_child1->m_text;
        level = loadTarget = true;
    } else if (tt.compare(0, 7, "\"_level") == 0 && tt.size() >= 8) {
        target->m_text = tt.substr(7, tt.size() - 8);
        level = loadTarget = true;
    }
    bool emptyUrl = url->m_text == "\"\"";
    std::string name;
    // The name is picked in this order: an empty URL means unload, then variables, then level,
    // then target, else getURL.
    if (emptyUrl && level) name = "unloadMovieNum";
    else if (emptyUrl) name = "unloadMovie";
    else if (loadVars && level) name = "loadVariablesNum";
    else if (loadVars) name = "loadVariables";
    else if (level) name = "loadMovieNum";
    else if (loadTarget) name = "loadMovie";
    else name = "getURL";
    // A URL built by adding an operand to the string "fscommand:" (compared without case) becomes
    // fscommand, but only when no target load is set. The operand in m_child1 is then printed as
    // the command.
    if (!emptyUrl && !loadTarget && url->m_operator == kOpAdd && url->m_child2 && url->m_child1 &&
        strcasecmp(Plain(url->m_child2->m_text).c_str(), "\"fscommand:\"") == 0) {
        name = "fscommand";
        url->m_text = url->m_child1->m_text;
    }
    std::string ut = url->m_kind == 0 && url->m_valueType == kValString ? Colour(url->m_text, 2) : url->m_text;
    // An empty target still prints as an empty string literal, so the argument list keeps its
    // place.
    std::string tt2 = target->m_text.empty() ? "\"\"" : target->m_text;
    if (target->m_kind == 0 && target->m_valueType == kValString) tt2 = Colour(tt2, 2);
    // The low four bits pick the method: 2 prints "POST", 1 prints "GET", and any other value
    // omits the argument.
    int method = flags & 0x0F;
    std::string text;
    if (method == 1 || method == 2)
        text = name + "(" + ut + ", " + tt2 + ", " + Colour(method == 2 ? "\"POST\"" : "\"GET\"", 2) + ");";
    else if (emptyUrl)
        text = name + "(" + tt2 + ");";
    else
        text = name + "(" + ut + ", " + tt2 + ");";
    AppendPlain(kActionGetURL2, text);
    delete target;
    delete url;
}
