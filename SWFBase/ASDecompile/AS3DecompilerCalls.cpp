// Handlers of the property, call and construction opcodes.
#include <algorithm>

#include "KMCommon/common/ScriptString.h"
#include "SWFBase/ASDecompile/AS3Decompiler.h"
#include "SWFBase/ASDecompile/AS3DecompilerLimits.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

// GCC 12 reports -Wrestrict false positives inside std::string where text is
// put before a temporary string ("x" + s); silenced for this file.
#pragma GCC diagnostic ignored "-Wrestrict"

namespace {

// Every handler here builds its operand nodes through this wrapper, passing the text, value type
// and kind flags.
CSWFOperand* NewNode(const std::string& text, uint8_t valueType, uint16_t kind) {
    return AS3NewNode(text, valueType, kind);
}

// The shared HTML tag helper, used to colour keywords and to replace angle brackets in the output
// text.
CHTMLTag* Html() { return CHTMLTag::Instance(); }

}  // namespace

// ---------------------------------------------------------------- lookups

void CAS3Decompiler::Parse_as3_findpropstrict() {
    // The multiname is resolved with popObject false, so nothing is taken from the stack. Its text
    // is only checked for UIComponentDescriptor. The pushed node has empty text and the scope
    // kind, so a later lookup through it prints the bare name.
    const std::string t = InitMultiname(m_pSegment->GetConstantPool().MultiNameRef(GetU30()), false, false);
    if (t == "UIComponentDescriptor") m_bUIComponentDescriptor = true;
    m_pCurOp = NewNode("", kValComputed, kKindScope);
    PushOp(m_pCurOp);
}

// The strict and the plain lookup print the same way.
void CAS3Decompiler::Parse_as3_findproperty() { Parse_as3_findpropstrict(); }

void CAS3Decompiler::Parse_as3_finddef() {
    // Unlike findpropstrict, the node keeps the name as its text and has the object kind.
    m_pCurOp = NewNode(GetMultiNameStringInCurClass(GetU30()), kValComputed, kKindObj);
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_getlex() {
    const std::string t = InitMultiname(m_pSegment->GetConstantPool().MultiNameRef(GetU30()), false, false);
    m_pCurOp = NewNode(t, kValComputed, kKindObj);
    PushOp(m_pCurOp);
    // m_readEnd is set to the offset just past this instruction, where the last property read
    // ends.
    m_readEnd = m_pos;
}

// A scope object found on the scope stack names no object in a lookup through it.
void CAS3Decompiler::PushScopeObject(CSWFOperand* scope) {
    // The node is flagged in place, not copied, and then pushed.
    scope->m_kind |= kKindScope;
    PushOp(scope);
}

void CAS3Decompiler::Parse_as3_getglobalscope() {
    // Scope 0 is read directly. When it is the method's own activation, its text is cleared so it
    // prints as no object.
    CSWFOperand* scope = m_env.GetScope(0);
    // In a function the first local scope is its activation, not the global
    // object: the global object's slots are the script's.
    if (scope->m_text == "new activation") scope->m_text.clear();
    // setslot tests this flag to keep the method's own traits from naming the global object's
    // slots.
    scope->m_kind |= kKindGlobalScope;  // never a catch clause's scope
    PushScopeObject(scope);
}

void CAS3Decompiler::Parse_as3_getscopeobject() { PushScopeObject(m_env.GetScope(GetByte())); }

void CAS3Decompiler::Parse_as3_getouterscope() {
    // The scope index is read only to move past it. A fresh empty scope node stands for the outer
    // scope.
    GetU30();
    PushScopeObject(NewNode("", kValComputed, kKindScope));
}

void CAS3Decompiler::Parse_as3_getproperty() {
    // Unlike getlex, InitMultiname is called with popObject set, and this handler pops nothing
    // itself.
    const std::string t = InitMultiname(m_pSegment->GetConstantPool().MultiNameRef(GetU30()), true, false);
    m_pCurOp = NewNode(t, kValComputed, kKindObj);
    PushOp(m_pCurOp);
    m_readEnd = m_pos;
}

void CAS3Decompiler::Parse_as3_getsuper() {
    // The superForThis flag is set here, which no other read in this file sets.
    const std::string t = InitMultiname(m_pSegment->GetConstantPool().MultiNameRef(GetU30()), true, true);
    m_pCurOp = NewNode(t, kValComputed, kKindObj);
    PushOp(m_pCurOp);
    m_readEnd = m_pos;
}

void CAS3Decompiler::Parse_as3_deleteproperty() {
    const std::string t = InitMultiname(m_pSegment->GetConstantPool().MultiNameRef(GetU30()), true, false);
    // The delete is pushed as a value with the fun kind and the null value type.
    m_pCurOp = NewNode("delete " + t, kValNull, kKindFun);
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_getdescendants() {
    std::string t = InitMultiname(m_pSegment->GetConstantPool().MultiNameRef(GetU30()), false, false);
    // A name of any name: x..* and x..@*.
    if (t.empty()) t = "*";
    if (t == "@") t = "@*";
    // The object is popped here because InitMultiname was called with popObject false. An
    // expression object is bracketed, so a + b with name item gives "(a + b)..item".
    CSWFOperand* o = PopTopOp();
    const std::string object = o->IsExp() ? "(" + o->m_text + ")" : o->m_text;
    m_pCurOp = NewNode(object + ".." + t, kValComputed, kKindObj);
    delete o;
    PushOp(m_pCurOp);
}

// ---------------------------------------------------------------- stores

void CAS3Decompiler::SetProperty() {
    const AS3Multiname& mn = m_pSegment->GetConstantPool().MultiNameRef(GetU30());
    // The value is on top of the stack, so it is popped before InitMultiname reaches the object
    // under it. Swapping these two steps would bind the wrong operands.
    CSWFOperand* v = PopTopOp();
    const std::string t = InitMultiname(mn, true, false);
    CSWFOperand* target = NewNode(t, kValComputed, kKindObj);
    target->m_typeName = v->m_typeName;
    m_pCurOp = target;
    // Case 1: the value is an increment of this same local name, and the stack top already holds
    // that increment. The store adds nothing, so both nodes are freed and nothing prints.
    if (v->IsExp() && (v->m_operator == kOpInc || v->m_operator == kOpDec) && v->m_child1 != nullptr &&
        v->m_child1->m_text == t && v->IsLocalVar() && !m_opStack.empty() && m_opStack.back()->m_text == v->m_text) {
        // The x++ on the stack stores itself.
        delete target;
        delete v;
        m_pCurOp = nullptr;
        return;
    }
    // Case 2: a non-call increment or decrement whose operand is the store target prints as "t++"
    // or "t--", unless PostfixValue finds it used as a value.
    if (v->IsExp() && (v->m_operator == kOpInc || v->m_operator == kOpDec) && v->m_child1 != nullptr &&
        !v->IsFun()) {
        if (v->m_child1->m_text == t) {
            // When PostfixValue returns true it has deleted v, so only the target is freed here.
            if (PostfixValue(v, t)) {
                delete target;
                m_pCurOp = nullptr;
                return;
            }
            const char* step = v->m_operator == kOpInc ? "++" : "--";
            CSWFStatement* st = AppendStatement(kStPlain, kAS3_setproperty, t + step, m_pos);
            st->m_operands.push_back(target);
            st->m_operands.push_back(v);
            return;
        }
        // An increment of another name becomes a binary sum. For example, target y and v =
        // increment of x turns into child1 "1", child2 x, operator add and text "x + 1", so the
        // statement reads "y = x + 1".
        const bool inc = v->m_operator == kOpInc;
        CSWFOperand* old = v->m_child1;
        v->m_child2 = old;
        v->m_child1 = NewNode("1", kValInt, 0);
        v->m_child1->m_value.i = 1;
        v->m_operator = inc ? kOpAdd : kOpSub;
        v->m_text = old->m_text + (inc ? " + " : " - ") + "1";
        // The children were swapped and replaced, so the stored depth is recomputed.
        v->UpdateDepth();
    }
    // The statement takes both the target and the value as its operands.
    CSWFStatement* st = AppendStatement(kStPlain, kAS3_setproperty, t + " = " + v->m_text, m_pos);
    st->m_operands.push_back(target);
    st->m_operands.push_back(v);
}

void CAS3Decompiler::Parse_as3_setproperty() { SetProperty(); }

// x++ used as a value: the old value of x stays under the increment stored
// back into x (dup; increment; store). The old value becomes x++; nothing prints.
bool CAS3Decompiler::PostfixValue(CSWFOperand* v, const std::string& target) {
    // All conditions must hold. The value must be an increment or decrement that is not a call,
    // applied to target. The stack top must have the target's text, which is the copy of the old
    // value left beneath.
    if (!v->IsExp() || (v->m_operator != kOpInc && v->m_operator != kOpDec) || v->IsFun() ||
        v->m_child1 == nullptr || target.empty() || v->m_child1->m_text != target || m_opStack.empty() ||
        m_opStack.back()->m_text != target)
        return false;
    const uint8_t op = v->m_operator;
    // On success v is deleted here, and the caller must not touch it again. On false it stays the
    // caller's.
    delete v;
    // The stack top is turned into the postfix form (prefix false) of the same operator and
    // flagged with the fun kind.
    DoExp1Parse(op, false);
    m_opStack.back()->m_kind |= kKindFun;
    return true;
}
void CAS3Decompiler::Parse_as3_initproperty() { SetProperty(); }

void CAS3Decompiler::Parse_as3_setsuper() {
    // The value is popped first, and the getsuper handler is reused to read the multiname and
    // build the target from the object beneath.
    CSWFOperand* v = PopTopOp();
    Parse_as3_getsuper();
    CSWFOperand* target = PopTopOp();
    CSWFStatement* st = AppendStatement(kStPlain, kAS3_setsuper, target->m_text + " = " + v->m_text, m_pos);
    st->m_operands.push_back(target);
    st->m_operands.push_back(v);
}

// ---------------------------------------------------------------- slots

std::string CAS3Decompiler::SlotTraitName(uint32_t slot) {
    // The slot goes through the method environment's traits. An empty string means no trait has
    // it.
    const AS3Trait* trait = m_env.GetTrait(slot);
    return trait ? GetMultiNameStringInCurClass(trait->m_name) : std::string();
}

std::string CAS3Decompiler::StaticSlotName(uint32_t slot) {
    // A missing class has no static traits to name.
    if (m_env.m_pClass == nullptr) return std::string();
    const std::vector<AS3Trait>& traits = m_env.m_pClass->m_class.m_traits;
    // Static slots are 1-based: slot 3 is traits[2], while 0 or anything past the count gives an
    // empty name.
    if (slot == 0 || slot > traits.size()) return std::string();
    return GetMultiNameStringInCurClass(traits[slot - 1].m_name);
}

std::string CAS3Decompiler::ScriptSlotName(uint32_t slot) {
    // The global object of a script: its slots are the script's definitions.
    // The script that declares the current class, else any script that has the slot.
    std::vector<AS3ScriptInfo>& scripts = m_pSegment->GetScripts();
    // A script's own initialiser reads its own slots, whatever class names its code.
    const AS3ScriptInfo* own = nullptr;
    // The script whose initialiser is this method wins. If several match, the loop keeps the last
    // one.
    const uint32_t method = m_env.m_pMethod != nullptr ? m_env.m_pMethod->m_index : UINT32_MAX;
    for (const AS3ScriptInfo& s : scripts)
        if (s.m_init == method) own = &s;
    // A function made by a script's code (a closure) sees that script's global object.
    const int32_t maker = own == nullptr && method != UINT32_MAX ? m_pSegment->ScriptOfFunction(method) : -1;
    if (maker >= 0 && static_cast<size_t>(maker) < scripts.size()) own = &scripts[static_cast<size_t>(maker)];
    // The script that declares the current class as a class trait is used only when neither
    // earlier rule found one.
    for (const AS3ScriptInfo& s : scripts)
        for (const AS3Trait& t : s.m_traits)
            if (own == nullptr && m_env.m_pClass != nullptr && t.IsClass() &&
                t.m_classIndex == m_env.m_pClass->m_index)
                own = &s;
    auto find = [slot](const AS3ScriptInfo& s) -> const AS3Trait* {
        for (size_t i = 0; i < s.m_traits.size(); ++i) {
            const AS3Trait& t = s.m_traits[i];
            // A trait matches by its slot id. A slot id of 0 falls back to position, so slot 2
            // picks the second trait.
            if (t.m_slotId == slot || (t.m_slotId == 0 && i + 1 == slot)) return &t;
        }
        return nullptr;
    };
    const AS3Trait* trait = own != nullptr ? find(*own) : nullptr;
    // If the chosen script lacks the slot, every script is searched in order and the first hit is
    // used.
    for (size_t i = 0; trait == nullptr && i < scripts.size(); ++i) trait = find(scripts[i]);
    return trait ? GetMultiNameStringInCurClass(trait->m_name) : std::string();
}

void CAS3Decompiler::Parse_as3_getslot() {
    const uint32_t slot = GetU30();
    CSWFOperand* o = PopTopOp();
    std::string name;
    // The fresh activation always uses the method's traits. Any other object tries, in order: the
    // catch variable, the script's slots for scope objects, then the activation kept in a
    // register.
    if (o->m_text != "new activation") {
        name = CatchVariable(o);
        if (name.empty() && o->IsScope()) name = ScriptSlotName(slot);
        // The activation kept in a register: its slots are the method's own, as setslot reads them.
        if (name.empty() && !m_activationName.empty() && o->m_text == m_activationName) name = SlotTraitName(slot);
    } else {
        name = SlotTraitName(slot);
    }
    name = SlotPlaceholder(name, o, slot);
    delete o;
    m_pCurOp = NewNode(name, kValNull, kKindObj);
    PushOp(m_pCurOp);
}

// A slot no trait names still prints as something that reads and writes one
// place: "_slotN", after its object when that is not a scope.
std::string CAS3Decompiler::SlotPlaceholder(const std::string& name, const CSWFOperand* object, uint32_t slot) {
    if (!name.empty()) return name;
    const std::string placeholder = "_slot" + std::to_string(slot);
    // For example, slot 4 on object obj gives "obj._slot4", on a + b gives "(a + b)._slot4", and
    // on a scope or the activation gives "_slot4".
    if (object == nullptr || object->IsScope() || object->m_text.empty() || object->m_text == "new activation")
        return placeholder;
    return (object->IsExp() ? "(" + object->m_text + ")" : object->m_text) + "." + placeholder;
}

void CAS3Decompiler::Parse_as3_setslot() {
    const uint32_t slot = GetU30();
    CSWFOperand* v = PopTopOp();
    CSWFOperand* o = PopTopOp();
    // The method's own slots are its activation's; the global object has the script's.
    const AS3Trait* trait = (o->m_kind & kKindGlobalScope) != 0 ? nullptr : m_env.GetTrait(slot);
    std::string name;
    std::string type;
    bool typed = false;
    if (trait == nullptr) {
        if (o->m_text != "new activation") name = CatchVariable(o);
        if (name.empty() && o->IsScope() && o->m_text != "new activation") name = ScriptSlotName(slot);
    } else {
        name = GetMultiNameStringInCurClass(trait->m_name);
        // The first store into a defined slot prints as a declaration, "var name:type = value".
        // Every later store prints as a plain assignment, since the set keeps the slot for the
        // whole body.
        if (m_env.m_definedSlots.insert(slot).second) {
            type = v->GetVarTypeString();
            typed = true;
        }
    }
    name = SlotPlaceholder(name, o, slot);
    // A declaration is never folded into a postfix value. On success v is already deleted, so only
    // o is freed.
    if (!typed && PostfixValue(v, name)) {
        delete o;
        return;
    }
    CSWFOperand* target = NewNode(name, kValNull, kKindObj);
    m_pCurOp = target;
    std::string text = typed ? Html()->AddColorTag("var", 0) + " " + name + ":" + type : name;
    // An empty value text leaves the declaration without an initialiser.
    if (!v->m_text.empty()) text += " = " + v->m_text;
    CSWFStatement* st = AppendStatement(kStPlain, kAS3_setslot, text, m_pos);
    st->m_operands.push_back(target);
    st->m_operands.push_back(v);
    delete o;
}

void CAS3Decompiler::Parse_as3_getglobalslot() {
    const uint32_t slot = GetU30();
    // Global slots are named from the current class's static traits, with no object before the
    // placeholder.
    m_pCurOp = NewNode(SlotPlaceholder(StaticSlotName(slot), nullptr, slot), kValNull, kKindObj);
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_setglobalslot() {
    const uint32_t slot = GetU30();
    const std::string name = SlotPlaceholder(StaticSlotName(slot), nullptr, slot);
    CSWFOperand* v = PopTopOp();
    CSWFOperand* target = NewNode(name, kValNull, kKindObj);
    m_pCurOp = target;
    CSWFStatement* st = AppendStatement(kStPlain, kAS3_setglobalslot, name + " = " + v->m_text, m_pos);
    st->m_operands.push_back(target);
    st->m_operands.push_back(v);
}

// ---------------------------------------------------------------- calls

void CAS3Decompiler::Parse_as3_call() {
    // The count is masked to 31 bits so it fits an int. The arguments come off first, then the
    // receiver, then the function.
    const int argc = static_cast<int>(GetU30() & 0x7FFFFFFF);
    const std::string args = DoParamsParse(argc, false, nullptr);
    CSWFOperand* r = PopTopOp();
    CSWFOperand* f = PopTopOp();
    // The callee is the whole function expression; the receiver only binds
    // `this` inside it and is not part of the source call.
    // A function expression called where it is made is bracketed as well.
    const bool bracket = f->IsExp() || f->m_text.rfind(kFuncMark, 0) == 0;
    const std::string callee = bracket ? "(" + f->m_text + ")" : f->m_text;
    m_pCurOp = NewNode(callee + args, kValNull, kKindFun);
    delete r;
    delete f;
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_callmethod() {
    // The receiver stays in the text, giving "receiver.name(args)".
    AS3Method* m = m_pSegment->GetMethod(GetU30());
    // A missing method gives an empty name.
    const std::string name =
        (m != nullptr && m->m_info.m_traitName != 0xFFFFFFFFu) ? GetMultiNameStringInCurClass(m->m_info.m_traitName)
                                                              : std::string();
    const int argc = static_cast<int>(GetU30() & 0x7FFFFFFF);
    const std::string args = DoParamsParse(argc, false, nullptr);
    CSWFOperand* r = PopTopOp();
    m_pCurOp = NewNode(r->m_text + "." + name + args, kValNull, kKindFun);
    delete r;
    PushOp(m_pCurOp);
}

// callstatic prints exactly as callmethod.
void CAS3Decompiler::Parse_as3_callstatic() { Parse_as3_callmethod(); }

void CAS3Decompiler::CallProperty(uint8_t opcode, bool super, bool isVoid) {
    // The multiname index comes before the argument count in the code. A void call becomes a
    // statement, and any other call pushes an expression.
    const uint32_t index = GetU30();
    const int argc = static_cast<int>(GetU30() & 0x7FFFFFFF);
    if (isVoid)
        DoStatFunParseMultiname(opcode, argc, index, super);
    else
        DoExpFunParseMultiname(argc, index, false, super);
}

void CAS3Decompiler::Parse_as3_callproperty() { CallProperty(kAS3_callproperty, false, false); }
void CAS3Decompiler::Parse_as3_callproplex() { CallProperty(kAS3_callproplex, false, false); }
void CAS3Decompiler::Parse_as3_callsuper() { CallProperty(kAS3_callsuper, true, false); }
void CAS3Decompiler::Parse_as3_callpropvoid() { CallProperty(kAS3_callpropvoid, false, true); }
void CAS3Decompiler::Parse_as3_callsupervoid() { CallProperty(kAS3_callsupervoid, true, true); }

bool CAS3Decompiler::StatementsShownBefore() const {
    for (const CSWFStatement* st : m_statements) {
        // Hidden statements, plain ones with code 0, labels and jumps don't count as visible
        // source.
        if (st->m_type == kStHidden || (st->m_type == kStPlain && st->m_code == 0)) continue;
        if (st->m_code == kAS3_label || st->m_code == kAS3_jump) continue;
        return true;
    }
    return false;
}

void CAS3Decompiler::Parse_as3_constructsuper() {
    const int argc = static_cast<int>(GetU30() & 0x7FFFFFFF);
    const std::string args = DoParamsParse(argc, false, nullptr);
    CSWFOperand* r = PopTopOp();
    // super() without arguments goes without saying only where it runs first.
    if (args == "()" && !StatementsShownBefore()) {
        delete r;
        return;
    }
    r->DeleteChildren();
    r->m_text = Html()->AddColorTag("super", 0) + args;
    r->m_kind = kKindFun;
    AppendStatement(kStPlain, kAS3_constructsuper, r->m_text, m_pos)->m_operands.push_back(r);
}

void CAS3Decompiler::Parse_as3_constructprop() {
    const uint32_t index = GetU30();
    const int argc = static_cast<int>(GetU30() & 0x7FFFFFFF);
    // The call expression is built and pushed first, and then "new" is put before the stack top's
    // text.
    DoExpFunParseMultiname(argc, index, false, false);
    if (m_env.m_pClass != nullptr) {
        // A private class named by the multiname is recorded on the current class.
        if (AS3Class* c = m_pSegment->FindPrivateClass(GetMultiNameStringInCurClass(index)))
            m_env.m_pClass->m_privateClasses.insert(c);
    }
    CSWFOperand* top = m_opStack.back();
    top->m_text = Html()->AddColorTag("new", 0) + " " + top->m_text;
}

void CAS3Decompiler::Parse_as3_construct() {
    const int argc = static_cast<int>(GetU30() & 0x7FFFFFFF);
    // The clone is taken before the arguments are popped, so it is the last argument, or the class
    // itself when argc is 0. XML and RegExp print as literals only when it is not an expression.
    CSWFOperand* c = AS3CloneBounded(m_opStack.empty() ? nullptr : m_opStack.back());
    std::vector<CSWFOperand*> kept;
    const std::string args = DoParamsParse(argc, false, &kept);
    CSWFOperand* k = PopTopOp();
    std::string name = k->m_text;
    // A construct on this prints with the class's qualified name.
    if (name == "this" && m_env.m_pClass != nullptr) name = m_env.m_pClass->GetClassQName();
    std::string text;
    if (name == "XML") {
        text = !c->IsExp() ? StrRemoveQuotation(StrRemoveBracket(RemoveBackslashStringUTF8(args, false)))
                           : "new " + name + args;
    } else if (name == "RegExp") {
        if (!c->IsExp() && kept.size() == 2) {
            const std::string p = Html()->RemoveHTMLTags(kept[0]->m_text);
            const std::string f = Html()->RemoveHTMLTags(kept[1]->m_text);
            // With two arguments, pattern "a+" and flags "g" give "/a+/g" after the quotes and
            // tags are stripped.
            text = "/" + StrRemoveQuotation(RemoveBackslashStringUTF8(p, false)) + "/" + StrRemoveQuotation(f);
        } else if (!c->IsExp() && kept.size() == 1) {
            const std::string p = Html()->RemoveHTMLTags(kept[0]->m_text);
            text = "/" + StrRemoveQuotation(RemoveBackslashStringUTF8(p, false)) + "/";
        } else if (!c->IsExp()) {
            text = Html()->RemoveHTMLTags(args);
        } else {
            text = "new " + name + args;
        }
        text = Html()->AddColorTag(text, 2);
    } else if (k->m_operator == kOpAs) {
        // A constructor coming from an as expression is bracketed and always gets an argument
        // list.
        text = Html()->AddColorTag("new", 0) + " (" + name + ")" + (argc != 0 ? args : "()");
    } else {
        // With no arguments the list is left out, giving "new Foo".
        text = Html()->AddColorTag("new", 0) + " " + name + (argc != 0 ? args : "");
    }
    delete c;
    delete k;
    for (CSWFOperand* a : kept) delete a;
    m_pCurOp = NewNode(text, kValNull, kKindFun);
    PushOp(m_pCurOp);
}

// ---------------------------------------------------------------- literals

void CAS3Decompiler::Parse_as3_newobject() {
    uint32_t n = GetU30();
    // The pair count is capped by the number of operands on the stack.
    n = static_cast<uint32_t>(std::min<size_t>(n, (m_opStack.size() + 1) / 2));
    auto* node = NewNode("", kValComputed, 0);
    // Popped from the last pair; collected backwards and turned round once.
    std::vector<std::string> pairs;
    std::vector<CSWFOperand*> args;
    for (uint32_t i = 0; i < n; ++i) {
        CSWFOperand* v = PopTopOp();
        CSWFOperand* k = PopTopOp();
        // Keys go through StringToVal. Pairs come off last first, so {a:1, b:2} collects b:2
        // before a:1, and the reversed loop restores the source order.
        pairs.push_back(k->StringToVal() + ":" + v->m_text);
        args.push_back(v);
        args.push_back(k);
    }
    std::string text = "{";
    for (size_t i = pairs.size(); i-- > 0;) {
        text += pairs[i];
        if (i > 0) text += ", ";
    }
    node->m_text = text + "}";
    // Reversing leaves m_args as key, value, key, value in source order.
    node->m_args.assign(args.rbegin(), args.rend());
    m_pCurOp = node;
    PushOp(node);
}

void CAS3Decompiler::Parse_as3_newarray() {
    uint32_t n = GetU30();
    // The count is capped at the stack size. Items come off last first and are reversed into
    // source order for the text and m_args.
    n = static_cast<uint32_t>(std::min<size_t>(n, m_opStack.size()));
    auto* node = NewNode("", kValComputed, 0);
    std::vector<CSWFOperand*> items;
    for (uint32_t i = 0; i < n; ++i) items.push_back(PopTopOp());
    std::string text = "[";
    for (size_t i = items.size(); i-- > 0;) {
        text += items[i]->m_text;
        if (i > 0) text += ", ";
    }
    node->m_text = text + "]";
    node->m_args.assign(items.rbegin(), items.rend());
    m_pCurOp = node;
    PushOp(node);
}

void CAS3Decompiler::Parse_as3_newactivation() {
    // The text "new activation" is the marker that getglobalscope, getslot, setslot and
    // SlotPlaceholder test for.
    m_pCurOp = NewNode("new activation", kValComputed, kKindObj);
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_newclass() {
    AS3Class* c = m_pSegment->GetClass(GetU30());
    // A missing class gives an empty name.
    const std::string name = c ? GetMultiNameStringInCurClass(c->m_instance.m_name) : std::string();
    // The operand under newclass is popped and discarded.
    delete PopTopOp();
    m_pCurOp = NewNode("new " + name + "()", kValComputed, kKindObj);
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_newfunction() { PushFunction(GetU30()); }

void CAS3Decompiler::PushFunction(uint32_t index) {
    AS3Method* m = m_pSegment->GetMethod(index);
    std::string text;
    // The text marks the method index between kFuncMark delimiters. A missing method, or the
    // method being decoded, gets empty text.
    if (m != nullptr && m != m_env.m_pMethod)
        text = std::string(kFuncMark) + "function ()" + kFuncMark + std::to_string(index) + kFuncMark;
    m_pCurOp = NewNode(text, kValComputed, kKindFun);
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_applytype() {
    uint32_t n = GetU30();
    n = static_cast<uint32_t>(std::min<size_t>(n, m_opStack.size()));
    std::string suffix;
    for (uint32_t i = 0; i < n; ++i) {
        CSWFOperand* p = PopTopOp();
        // The operand is already in view form; the angle brackets are ours.
        // A null parameter is the any type.
        const bool any = p->m_kind == 0 && (p->m_text.empty() || Html()->RemoveHTMLTags(p->m_text) == "null");
        suffix += Html()->InsteadBrackets(".<") + (any ? std::string("*") : p->m_text) + Html()->InsteadBrackets(">");
        delete p;
    }
    CSWFOperand* b = PopTopOp();
    m_pCurOp = NewNode(b->m_text + suffix, kValComputed, 0);
    delete b;
    PushOp(m_pCurOp);
}

void CAS3Decompiler::Parse_as3_dxns() {
    const std::string& s = m_pSegment->GetConstantPool().GetString(GetU30());
    // The string is escaped and its brackets replaced. Only a statement results; nothing is
    // pushed.
    AppendStatement(kStPlain, kAS3_dxns, "default xml namespace = " + Html()->InsteadBrackets(GetBackslashStringUTF8(s, true)), m_pos);
}

void CAS3Decompiler::Parse_as3_dxnslate() {
    // The namespace value is popped, printed and freed.
    CSWFOperand* x = PopTopOp();
    AppendStatement(kStPlain, kAS3_dxnslate, "default xml namespace = " + x->m_text, m_pos);
    delete x;
}
