// try / catch / finally from the method's exception table.
//
// Entries that share one guarded range are the catch clauses of one try, in
// the order of their handlers. The instruction at the end of the guarded
// range jumps past the last clause; each clause but the last ends where the
// next one starts. A finally is an entry without type and name that guards the
// try and its clauses: its code runs from the target of the jump at the end of
// its range to the lookupswitch that resumes (the handler in between rethrows).
#include <algorithm>
#include <cstdlib>

#include "SWFBase/ASDecompile/AS3Decompiler.h"
#include "SWFBase/ASDecompile/AS3DecompilerLimits.h"
#include "SWFBase/ASDecompile/AS3abcCodeSegment.h"
#include "SWFBase/ASDecompile/HTMLTag.h"
#include "SWFBase/ASDecompile/SWFStatement.h"

namespace {

CHTMLTag* Html() { return CHTMLTag::Instance(); }

bool IsFinallyEntry(const AS3Exception& ex) { return ex.m_type == 0 && ex.m_varName == 0; }

bool IsRegisterStore(const CSWFStatement* st) { return st->m_code == kAS3_setlocal; }

void Hide(CSWFStatement* st) {
    st->m_type = kStHidden;
    st->m_code = 0;
    st->m_text.clear();
}

// One block boundary to insert: opens print before closes end, so at one
// offset the closes come first (innermost first), then the opens (outermost first).
struct Marker {
    uint32_t offset;
    bool close;
    uint32_t start, end, rank;
    uint16_t type;
    std::string text;
};

// The close of an empty block (an empty try) is at its own start.
bool ClosesEmpty(const Marker& m) { return m.close && m.start == m.offset; }

bool MarkerBefore(const Marker& a, const Marker& b) {
    if (a.offset != b.offset) return a.offset < b.offset;
    // An empty block closes after the blocks that open with it.
    if (ClosesEmpty(a) != ClosesEmpty(b)) return ClosesEmpty(b);
    if (a.close != b.close) return a.close;
    if (a.close) {
        if (a.start != b.start) return a.start > b.start;
        return a.rank < b.rank;
    }
    if (a.end != b.end) return a.end > b.end;
    return a.rank > b.rank;
}

}  // namespace

uint32_t CAS3Decompiler::JumpTargetAt(uint32_t offset) const {
    if (offset >= m_length || m_codeBytes[offset] != kAS3_jump) return 0;
    size_t pos = offset + 1;
    if (pos + 3 > m_length) return 0;
    const int32_t delta = AS3ReadS24(m_codeBytes, m_length, pos);
    const int64_t target = static_cast<int64_t>(pos) + delta;
    return target > offset && target <= m_length ? static_cast<uint32_t>(target) : 0;
}

bool CAS3Decompiler::SwitchReaches(uint32_t at, uint32_t from, uint32_t to) const {
    // A finally's own switch goes back to the handler that rethrows (a nested finally's does not).
    if (at >= m_length || m_codeBytes[at] != kAS3_lookupswitch) return false;
    size_t pos = at + 1;
    auto lands = [&](int32_t delta) {
        const int64_t target = static_cast<int64_t>(at) + delta;
        return target >= from && target < to;
    };
    if (lands(AS3ReadS24(m_codeBytes, m_length, pos))) return true;
    uint32_t n = 0;
    AS3ReadU30(m_codeBytes, m_length, pos, n);
    for (uint64_t k = 0; k <= n && pos + 3 <= m_length; ++k)
        if (lands(AS3ReadS24(m_codeBytes, m_length, pos))) return true;
    return false;
}

void CAS3Decompiler::FindTries() {
    m_tries.clear();
    const AS3MethodBody* body = m_env.m_pMethod ? m_env.m_pMethod->GetMethodBody() : nullptr;
    if (body == nullptr || body->m_exceptions.empty() || body->m_exceptions.size() > kAS3MaxTryEntries) return;
    const std::vector<AS3Exception>& table = body->m_exceptions;
    for (uint32_t i = 0; i < table.size(); ++i) {
        const AS3Exception& ex = table[i];
        if (IsFinallyEntry(ex)) continue;
        auto g = std::find_if(m_tries.begin(), m_tries.end(),
                              [&ex](const AS3Try& t) { return t.from == ex.m_from && t.to == ex.m_to; });
        if (g == m_tries.end()) {
            m_tries.push_back(AS3Try{ex.m_from, ex.m_to, 0, 0, {}, nullptr, 0});
            g = m_tries.end() - 1;
        }
        g->rank = i;
        g->catches.push_back(AS3Catch{&ex, i, ex.m_target, 0});
    }
    for (AS3Try& t : m_tries) {
        std::stable_sort(t.catches.begin(), t.catches.end(),
                         [](const AS3Catch& a, const AS3Catch& b) { return a.start < b.start; });
        t.end = JumpTargetAt(t.to);
        for (size_t k = 0; k + 1 < t.catches.size(); ++k) t.catches[k].end = t.catches[k + 1].start;
        if (!t.catches.empty()) t.catches.back().end = t.end;
    }
    // Each finally stands alone until the catch clauses are settled (see JoinFinallies).
    for (uint32_t i = 0; i < table.size(); ++i) {
        const AS3Exception& ex = table[i];
        if (IsFinallyEntry(ex)) m_tries.push_back(AS3Try{ex.m_from, ex.m_to, ex.m_to, i, {}, &ex, 0});
    }
}

std::string CAS3Decompiler::CatchVariable(const CSWFOperand* scope) {
    const AS3MethodBody* body = m_env.m_pMethod ? m_env.m_pMethod->GetMethodBody() : nullptr;
    if (body == nullptr || (scope != nullptr && (scope->m_kind & kKindGlobalScope) != 0)) return std::string();
    // The object newcatch made names its clause.
    static const char kPrefix[] = "new catch";
    if (scope != nullptr && scope->m_text.rfind(kPrefix, 0) == 0) {
        const std::string digits = scope->m_text.substr(sizeof(kPrefix) - 1);
        if (!digits.empty() && digits.size() < 10 &&
            digits.find_first_not_of("0123456789") == std::string::npos) {
            const unsigned long k = std::strtoul(digits.c_str(), nullptr, 10);
            if (k < body->m_exceptions.size()) return GetMultiNameStringInCurClass(body->m_exceptions[k].m_varName);
        }
    }
    // Else the innermost clause around the instruction.
    const AS3Catch* best = nullptr;
    for (const AS3Try& t : m_tries)
        for (const AS3Catch& c : t.catches)
            if (c.start <= m_curOffset && m_curOffset < c.end &&
                (best == nullptr || c.end - c.start < best->end - best->start))
                best = &c;
    return best != nullptr ? GetMultiNameStringInCurClass(best->ex->m_varName) : std::string();
}

void CAS3Decompiler::SettleTry(AS3Try& t) {
    // The guarded code may end with instructions that make no statement before its jump.
    const uint32_t limit = t.catches.empty() ? (t.fin != nullptr ? t.fin->m_target : t.to) : t.catches.front().start;
    m_tryJump = nullptr;
    // An empty try guards no code: its range ends where it starts, at the jump past its clauses.
    if (t.from > t.to) return;
    for (size_t i = FindFrom(0, t.to); i < m_statements.size() && m_statements[i]->m_offset < limit; ++i) {
        CSWFStatement* st = m_statements[i];
        if (st->m_code != kAS3_jump) continue;
        if (st->IsJumpForward()) m_tryJump = st;
        break;
    }
    if (!t.catches.empty()) {
        t.end = m_tryJump != nullptr ? m_tryJump->m_target : 0;
        t.catches.back().end = t.end;
    }
    // A finally alone: that jump goes to its code.
    if (t.fin != nullptr && t.catches.empty()) t.finBody = m_tryJump != nullptr ? m_tryJump->m_target : 0;
}

bool CAS3Decompiler::IsSoundTry(const AS3Try& t) const {
    if (t.from > t.to || t.end < t.to || (t.from == t.to && t.end == t.to) || t.end > m_length) return false;
    uint32_t last = t.to;
    for (const AS3Catch& c : t.catches) {
        if (c.start < last || c.end <= c.start || c.end > m_length) return false;
        last = c.end;
    }
    if (t.fin != nullptr) return t.fin->m_to >= last && t.fin->m_target > t.fin->m_to && t.finBody > t.fin->m_target;
    return !t.catches.empty();
}

void CAS3Decompiler::JoinFinallies() {
    std::vector<CSWFStatement*> jumps(m_tries.size(), nullptr);
    for (size_t i = 0; i < m_tries.size(); ++i) {
        SettleTry(m_tries[i]);
        jumps[i] = m_tryJump;
    }
    m_tryJumps.clear();
    // A finally belongs to the widest try that starts with it and ends before its range does.
    std::vector<AS3Try> joined;
    for (size_t i = 0; i < m_tries.size(); ++i) {
        const AS3Try& f = m_tries[i];
        if (!f.catches.empty()) continue;
        AS3Try* owner = nullptr;
        for (AS3Try& t : m_tries)
            if (!t.catches.empty() && t.fin == nullptr && t.from == f.from && t.end != 0 && t.end <= f.fin->m_to &&
                (owner == nullptr || t.end > owner->end))
                owner = &t;
        if (owner == nullptr) continue;
        owner->fin = f.fin;
        owner->finBody = f.finBody;
        owner->rank = std::max(owner->rank, f.rank);
        m_tries[i].fin = nullptr;  // taken over
    }
    for (size_t i = 0; i < m_tries.size(); ++i) {
        if (m_tries[i].catches.empty() && m_tries[i].fin == nullptr) continue;
        joined.push_back(m_tries[i]);
        m_tryJumps.push_back(jumps[i]);
    }
    m_tries.swap(joined);
}

void CAS3Decompiler::ProcTryCatch() {
    std::vector<Marker> markers;
    std::vector<CSWFStatement*> finallyEnds;
    JoinFinallies();
    for (size_t ti = 0; ti < m_tries.size(); ++ti) {
        const AS3Try& t = m_tries[ti];
        if (!IsSoundTry(t)) continue;
        CSWFStatement* tryJump = m_tryJumps[ti];
        // Where the finally resumes: the first lookupswitch after its code.
        CSWFStatement* resume = nullptr;
        if (t.fin != nullptr) {
            for (size_t i = FindFrom(0, t.finBody); i < m_statements.size() && resume == nullptr; ++i)
                if (m_statements[i]->m_code == kAS3_lookupswitch &&
                    SwitchReaches(m_statements[i]->m_offset, t.fin->m_target, t.finBody))
                    resume = m_statements[i];
            // Without it the try keeps its catch clauses only.
            if (resume == nullptr && t.catches.empty()) continue;
        }
        const uint32_t whole = resume != nullptr ? resume->m_offset + 1 : t.end;
        markers.push_back({t.from, false, t.from, whole, t.rank, kStTry, Html()->AddColorTag("try", 0)});
        markers.push_back({t.to, true, t.from, t.to, t.rank, kStTryEnd, Html()->AddColorTag("// end try", 1)});
        // The jump past the clauses is no statement of the source.
        if (tryJump != nullptr) Hide(tryJump);
        for (const AS3Catch& c : t.catches) {
            const std::string type = GetMultiNameStringInCurClass(c.ex->m_type);
            const std::string var = GetMultiNameStringInCurClass(c.ex->m_varName);
            markers.push_back({c.start, false, c.start, c.end, t.rank, kStCatch,
                               Html()->AddColorTag("catch", 0) + " (" + var + (type.empty() ? "" : ":" + type) + ")"});
            markers.push_back({c.end, true, c.start, c.end, t.rank, kStCatchEnd, Html()->AddColorTag("// end catch", 1)});
            // A clause leaves through a jump past the last one.
            const size_t e = FindFrom(0, c.end);
            if (e > 0 && e <= m_statements.size()) {
                CSWFStatement* last = m_statements[e - 1];
                if (last->m_offset >= c.start && last->m_code == kAS3_jump && last->m_target == t.end) Hide(last);
            }
        }
        if (resume == nullptr) continue;
        // From the end of the clauses to the finally code: the rethrowing handler.
        const uint32_t hideFrom = t.catches.empty() ? t.fin->m_to : t.end;
        for (size_t i = FindFrom(0, hideFrom); i < m_statements.size() && m_statements[i]->m_offset < t.finBody; ++i)
            Hide(m_statements[i]);
        markers.push_back({t.fin->m_target, false, t.fin->m_target, resume->m_offset + 1, t.rank, kStFinally,
                           Html()->AddColorTag("finally", 0)});
        resume->m_target = t.finBody;  // read back below
        finallyEnds.push_back(resume);
    }
    if (!markers.empty()) {
        std::stable_sort(markers.begin(), markers.end(), MarkerBefore);
        std::vector<CSWFStatement*> merged;
        merged.reserve(m_statements.size() + markers.size());
        size_t m = 0;
        auto emit = [&](uint32_t upTo) {
            for (; m < markers.size() && markers[m].offset <= upTo; ++m) {
                const Marker& k = markers[m];
                // A close sits just before its offset, so a jump to that offset finds the code after
                // it; it keeps where its block starts (an if inside the block ends before it).
                const uint32_t at = k.close && k.offset > 0 && !ClosesEmpty(k) ? k.offset - 1 : k.offset;
                merged.push_back(new CSWFStatement(k.type, kAS3_nop, at, k.text, k.close ? k.start : k.offset));
            }
        };
        for (CSWFStatement* st : m_statements) {
            emit(st->m_offset);
            merged.push_back(st);
        }
        emit(0xFFFFFFFFu);
        m_statements.swap(merged);
    }
    for (CSWFStatement* x : finallyEnds) {
        // A try inside the finally code saves which way the finally resumes: no statement of the source.
        const size_t last = IndexOf(x);
        for (size_t i = FindFrom(0, x->m_target); i < last; ++i) {
            CSWFStatement* st = m_statements[i];
            if (!IsRegisterStore(st) || st->m_operands.size() < 2 || st->m_operands[1] == nullptr ||
                !st->m_operands[1]->IsNumber() || i + 1 >= m_statements.size() || m_statements[i + 1]->m_type != kStTry)
                continue;
            Hide(st);
        }
        x->m_type = kStFinallyEnd;
        x->m_code = kAS3_nop;
        x->m_text = Html()->AddColorTag("// end finally", 1);
    }
    // A clause starts by storing its exception object: no statement of the source.
    for (size_t i = 0; i + 1 < m_statements.size(); ++i) {
        if (m_statements[i]->m_type != kStCatch) continue;
        size_t k = i + 1;
        if (IsRegisterStore(m_statements[k])) Hide(m_statements[k++]);
        if (k < m_statements.size() && m_statements[k]->m_code == kAS3_setslot) Hide(m_statements[k]);
    }
}
