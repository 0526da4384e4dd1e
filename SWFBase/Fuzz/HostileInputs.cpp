/*
 * Builds the hostile inputs as byte vectors for the fuzz targets and their tests. Small writers
 * emit ActionScript 1/2 action records (code, then a 16-bit little-endian length for codes 0x80
 * and above), ABC variable-length integers and method bodies, and SWF tags and movie headers.
 * Generator functions stack these into very long, deeply nested, self-referencing or over-counted
 * blocks. Action1Input and AbcInput prepend the one- or eight-byte header that FuzzInput.h
 * describes. HostileInputs gathers every case into one vector, tagged by target name and in a
 * fixed order, and no state is kept between calls.
 */
#include "SWFBase/Fuzz/HostileInputs.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "SWFBase/Fuzz/FuzzInput.h"

namespace vex::fuzz {

namespace {

// ---------------------------------------------------------------- ActionScript 1/2

void Put16(Bytes& b, uint32_t v)
{
    // Only the low 16 bits of v are written, low byte first, so 0x1234 gives 34 12.
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes& b, uint32_t v)
{
    // Splits v into two 16-bit halves with the low half first, so 0x7FFFFFFF gives FF FF FF 7F.
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// Put16 keeps only the low 16 bits of the body size, and the callers in this file pass bodies that
// fit.
void Action(Bytes& b, uint8_t code, const Bytes& body)
{
    b.push_back(code);
    Put16(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
}

void PushString(Bytes& b, const std::string& s)
{
    // The leading 0 is the push type for a zero-terminated string, so "a" becomes 96 03 00 00 61
    // 00.
    Bytes body{0};
    body.insert(body.end(), s.begin(), s.end());
    body.push_back(0);
    Action(b, 0x96, body);
}

void PushInt(Bytes& b, uint32_t v)
{
    // Push type 7 is followed by a 32-bit little-endian integer, which makes a 5-byte body, so
    // 0xFFFFFFFF reads as -1 when signed.
    Bytes body{7};
    Put32(body, v);
    Action(b, 0x96, body);
}

// x = <value on the stack>
Bytes SetVarAround(const Bytes& valueCode)
{
    // The name is pushed before valueCode so that the value ends up above it, the order
    // SetVariable pops. With an empty valueCode, only "x" is on the stack. The trailing 0x00 ends
    // the block.
    Bytes b;
    PushString(b, "x");
    b.insert(b.end(), valueCode.begin(), valueCode.end());
    b.push_back(0x1D);  // SetVariable
    b.push_back(0x00);
    return b;
}

Bytes DupAddChain(int links)
{
    Bytes v;
    PushString(v, "a");
    // Each link is two one-byte actions, so 20000 links give about 40 KB of code. Each Add2 sums
    // the top value with its duplicate, which doubles the expression.
    for (int i = 0; i < links; ++i) {
        v.push_back(0x4C);  // PushDuplicate
        v.push_back(0x47);  // Add2
    }
    return SetVarAround(v);
}

// Register pushes clone their trees as Dup does.
Bytes RegisterDoublingChain(int links)
{
    Bytes v;
    PushString(v, "a");
    for (int i = 0; i < links; ++i) {
        // 0x87 with a 1-byte body stores the top value in register 0. Push type 4 then pushes
        // register 0 back, so Add2 adds the value to itself.
        Action(v, 0x87, {0});      // StoreRegister 0
        Action(v, 0x96, {4, 0});   // Push register 0
        v.push_back(0x47);         // Add2
    }
    return SetVarAround(v);
}

Bytes NestedFunctions(int depth, bool function2)
{
    // Headers first, innermost last; each body runs to the end of the block
    // as far as its 16-bit size can say.
    const size_t header = function2 ? 3 + 1 + 2 + 1 + 2 + 2 : 3 + 1 + 2 + 2;
    const size_t tail = 2;  // the innermost body: Push-less Trace of nothing, End
    Bytes b;
    // header * depth + tail is the exact final size. For depth 100000 that is 800002 bytes, or
    // 1100002 with DefineFunction2.
    b.reserve(header * depth + tail);
    for (int i = 0; i < depth; ++i) {
        // Function i claims every header after it plus the tail. The innermost function claims 2
        // bytes and the one before it claims 10. Near the outside the claim is 8*99999+2 = 799994,
        // which is capped at 65535, so only the innermost few thousand sizes are exact.
        const size_t rest = header * static_cast<size_t>(depth - i - 1) + tail;
        const uint32_t size = static_cast<uint32_t>(std::min<size_t>(rest, 0xFFFF));
        // The single zero byte is an empty, zero-terminated function name.
        Bytes body{0};  // anonymous
        Put16(body, 0);  // no parameters
        if (function2) {
            body.push_back(4);  // registers
            Put16(body, 0);     // flags
        }
        Put16(body, size);
        Action(b, function2 ? 0x8E : 0x9B, body);
    }
    b.push_back(0x17);  // Pop
    b.push_back(0x00);
    return b;
}

Bytes ManyIncrements(int count)
{
    Bytes v;
    PushString(v, "y");
    v.push_back(0x1C);  // GetVariable
    // Increment has a code below 0x80, so it is one byte with no length field. A million of them
    // wrap "y" a million levels deep in about 1 MB of code.
    v.insert(v.end(), static_cast<size_t>(count), 0x50);  // Increment
    return SetVarAround(v);
}

// Count operands taken from the stack: count 0x7FFFFFFF (and -1) with a
// near-empty stack under them.
Bytes HugeStackCount(uint8_t code, uint32_t count, bool named)
{
    // Only "q" (with "x" beneath it from SetVarAround) sits under the count, so the count claims
    // far more operands than the stack holds. When named is set, the name string goes above the
    // count, where the named call and constructor forms expect it.
    Bytes v;
    PushString(v, "q");
    PushInt(v, count);
    if (named) PushString(v, "f");
    v.push_back(code);
    return SetVarAround(v);
}

Bytes ScriptTagString()
{
    // The first part assigns one markup string to msg and traces another. The constant pool and
    // pushes then set a variable named by constant 0 to constant 1, so markup also arrives by way
    // of pool lookups.
    Bytes b;
    PushString(b, "msg");
    PushString(b, "<script>alert('x')</script> & <a href=\"j\">link</a>");
    b.push_back(0x1D);
    PushString(b, "</span><script>document.title=1</script>");
    b.push_back(0x26);  // Trace
    // The pool body begins with a 16-bit entry count of 2, and strlen + 1 copies each string's
    // terminator.
    Bytes pool{2, 0};
    const char* strings[] = {"<img src=x onerror=alert(1)>", "a&b"};
    for (const char* s : strings) pool.insert(pool.end(), s, s + std::strlen(s) + 1);
    Action(b, 0x88, pool);
    // Push type 8 takes an 8-bit index into the constant pool defined just above.
    Action(b, 0x96, {8, 0});  // constant 0
    Action(b, 0x96, {8, 1});
    b.push_back(0x1D);
    b.push_back(0x00);
    return b;
}

// ---------------------------------------------------------------- ActionScript 3

void U30(Bytes& b, uint32_t v)
{
    // Writes 7 bits per byte, low bits first, and sets the high bit while more bits remain. 300
    // gives AC 02, 0x7FFFFFFF gives FF FF FF FF 07, and the do-while makes 0 a single 00 byte.
    do {
        uint8_t byte = v & 0x7F;
        v >>= 7;
        if (v) byte |= 0x80;
        b.push_back(byte);
    } while (v);
}

void S24(Bytes& b, int32_t v)
{
    // Writes the low 24 bits of the two's-complement value, low byte first, so -1 gives FF FF FF.
    const uint32_t u = static_cast<uint32_t>(v);
    b.push_back(static_cast<uint8_t>(u));
    b.push_back(static_cast<uint8_t>(u >> 8));
    b.push_back(static_cast<uint8_t>(u >> 16));
}

void Str(Bytes& b, const std::string& s)
{
    // A U30 length followed by the raw bytes, with no terminator.
    U30(b, static_cast<uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

void Body(Bytes& b, uint32_t method, uint32_t locals, const Bytes& code)
{
    // Every body gets the same stack and scope limits and no exception or trait entries. Only the
    // method index, local count and code vary.
    U30(b, method);
    U30(b, 4);       // max stack
    U30(b, locals);
    U30(b, 0);       // init scope depth
    U30(b, 4);       // max scope depth
    U30(b, static_cast<uint32_t>(code.size()));
    b.insert(b.end(), code.begin(), code.end());
    U30(b, 0);  // exceptions
    U30(b, 0);  // traits
}

Bytes AbcCode(std::initializer_list<Bytes> parts)
{
    Bytes code;
    for (const Bytes& p : parts) code.insert(code.end(), p.begin(), p.end());
    return code;
}

Bytes Op(uint8_t op, std::initializer_list<uint32_t> u30s = {})
{
    // Each operand is encoded as a U30 after the opcode, so Op(0x46, {3, 0x7FFFFFFF}) gives 46 03
    // FF FF FF FF 07.
    Bytes b{op};
    for (uint32_t v : u30s) U30(b, v);
    return b;
}

Bytes LookupSwitch(uint32_t cases)
{
    // Writes the default offset, then `cases`, then exactly three zero case offsets whatever
    // `cases` claims. A large count therefore describes far more offsets than the bytes hold.
    Bytes b{0x1B};
    S24(b, 0);
    U30(b, cases);
    for (int i = 0; i < 3; ++i) S24(b, 0);
    return b;
}

// ---------------------------------------------------------------- movies

Bytes Tag(uint16_t code, const Bytes& body)
{
    Bytes b;
    // The length bits 0x3F select the long form, so every tag has a 6-byte header followed by a
    // 32-bit length, even when short.
    Put16(b, static_cast<uint32_t>(code << 6) | 0x3F);
    Put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes Movie(uint8_t version, const Bytes& tags, uint32_t declaredLength = 0)
{
    // Uses the uncompressed signature with the version, plus four length bytes that are filled in
    // at the end.
    Bytes m{'F', 'W', 'S', version, 0, 0, 0, 0};
    // A RECT whose 5-bit field width is 0 has four empty fields, so the whole RECT pads to one
    // zero byte.
    m.push_back(0x00);  // a RECT of 0-bit fields, padded
    // The frame rate is 8.8 fixed point, so 12 << 8 is 12.0 frames per second.
    Put16(m, 12 << 8);  // frame rate 12.0
    Put16(m, 1);        // frame count
    m.insert(m.end(), tags.begin(), tags.end());
    m.push_back(0);
    m.push_back(0);  // End
    // A declaredLength of 0 means the true size, so a caller cannot declare a zero length.
    const uint32_t length = declaredLength ? declaredLength : static_cast<uint32_t>(m.size());
    std::memcpy(m.data() + 4, &length, 4);  // little-endian hosts only, as the reader
    return m;
}

Bytes NestedSprites(int depth)
{
    // The innermost tag is a 14-byte DoAction that holds SetVarAround({}). Each level adds a
    // 6-byte tag header and 6 body bytes, so depth 2000 gives 14 + 2000 * 12 = 24014 bytes of
    // tags.
    Bytes inner = Tag(12, SetVarAround({}));  // DoAction at the bottom
    for (int i = 0; i < depth; ++i) {
        Bytes body;
        // Taking the id modulo 60000 keeps it inside 16 bits. For depth 2000 the ids are 1 to 2000
        // and all distinct.
        Put16(body, static_cast<uint32_t>(1 + i % 60000));  // id
        Put16(body, 1);                                     // frames
        body.insert(body.end(), inner.begin(), inner.end());
        body.push_back(0);
        body.push_back(0);  // End
        inner = Tag(39, body);
    }
    return Movie(8, inner);
}

// A zlib movie that declares 1 KiB but whose stream inflates to 64 MiB.
Bytes InflationBomb()
{
    // The plain movie is built first with a declared length of 1024. Only its 8-byte header is
    // kept, and the 'C' signature marks everything after that header as a zlib stream.
    Bytes head = Movie(10, Tag(12, SetVarAround({})), 1024);
    Bytes out(head.begin(), head.begin() + 8);
    out[0] = 'C';
    z_stream z{};
    // If deflateInit fails, only the 8-byte header is returned.
    if (deflateInit(&z, 9) != Z_OK) return out;
    Bytes chunk(1 << 16, 0);
    Bytes buffer(1 << 16);
    // When deflate fills the whole buffer (avail_out == 0), more output may be pending, so the
    // loop repeats. Each pass appends only the bytes that were produced.
    auto drain = [&](int flush) {
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0);
    };
    z.next_in = head.data() + 8;
    z.avail_in = static_cast<uInt>(head.size() - 8);
    drain(Z_NO_FLUSH);
    // 1024 chunks of 64 KiB of zeros make 64 MiB of inflated data, which deflate shrinks to a
    // small fraction of that.
    for (int i = 0; i < 1024; ++i) {
        z.next_in = chunk.data();
        z.avail_in = static_cast<uInt>(chunk.size());
        drain(Z_NO_FLUSH);
    }
    // With no input left, Z_FINISH flushes the last block and the stream trailer.
    z.avail_in = 0;
    drain(Z_FINISH);
    deflateEnd(&z);
    return out;
}

}  // namespace

Bytes Action1Input(const Bytes& block, uint8_t version, uint8_t kind)
{
    // Bytes 2, 3 and 4 to 7 are the key code, style and event flags. Only style bit 0 is set, and
    // the key code and flags stay zero.
    Bytes b(8 + block.size(), 0);
    b[0] = version;
    // The target maps byte 1 back through 1 + k % 4, so storing kind - 1 returns kinds 1 to 4
    // unchanged.
    b[1] = static_cast<uint8_t>(kind - 1);
    b[3] = 1;
    std::copy(block.begin(), block.end(), b.begin() + 8);
    return b;
}

Bytes AbcInput(const Bytes& body)
{
    // The header byte stays zero, so bit 0 is clear and the target reads a plain DoABC (tag 72)
    // body.
    Bytes b(1 + body.size(), 0);
    std::copy(body.begin(), body.end(), b.begin() + 1);
    return b;
}

Bytes BuildAbc(const AbcSpec& spec)
{
    Bytes b;
    Put16(b, 16);  // minor
    Put16(b, 46);  // major
    // Constant pool.
    U30(b, 0);  // ints
    U30(b, 0);  // uints
    U30(b, 0);  // doubles
    const char* strings[] = {"", "Foo", "Object", "m", "x", "pkg"};
    // String entry 0 is implicit, so six strings need a count of 7. Their indices are 1 "", 2
    // "Foo", 3 "Object", 4 "m", 5 "x" and 6 "pkg".
    U30(b, std::size(strings) + 1);
    for (const char* s : strings) Str(b, s);
    U30(b, 2);  // namespaces: 1 = the public package ""
    // 0x16 is a package namespace, and its name is string 1, the empty string.
    b.push_back(0x16);
    U30(b, 1);
    U30(b, 0);  // namespace sets
    // Multinames: 1 Foo, 2 Object, 3 m, 4 x, 5 TypeName of itself.
    U30(b, 6);
    // Entries 1 to 4 are QNames (0x07) in namespace 1, named by strings 2 to 5.
    for (uint32_t name : {2u, 3u, 4u, 5u}) {
        b.push_back(0x07);
        U30(b, 1);
        U30(b, name);
    }
    // Entry 5 is a TypeName whose base and single parameter are both multiname 5. It is always
    // written, and selfTypeName only adds a slot that uses it.
    b.push_back(0x1D);
    U30(b, 5);
    U30(b, 1);
    U30(b, 5);

    // Methods: 0 constructor, 1 class init, 2 script init, 3 m, 4 and 5
    // closures, then the extra copies of m.
    const uint32_t methods = 6 + spec.extraMethods;
    U30(b, methods);
    // Every method is declared with no parameters, any return type, no name and no flags,
    // including methods 4 and 5 when no closure bodies are written.
    for (uint32_t i = 0; i < methods; ++i) {
        U30(b, 0);  // parameters
        U30(b, 0);  // return type
        U30(b, 0);  // name
        b.push_back(0);
    }
    U30(b, 0);  // metadata

    // One class.
    U30(b, 1);
    U30(b, 1);     // name Foo
    U30(b, 2);     // super Object
    b.push_back(0x01);  // sealed
    U30(b, 0);     // interfaces
    U30(b, 0);     // constructor
    // This count must match the entries written below: 1 + extraMethods method traits, plus one
    // for each flag that is set.
    uint32_t traits = 1 + spec.extraMethods + (spec.selfTypeName ? 1 : 0) + (spec.traitNamesOwnClass ? 1 : 0);
    U30(b, traits);
    for (uint32_t i = 0; i <= spec.extraMethods; ++i) {
        U30(b, 3);  // m
        b.push_back(0x01);
        U30(b, 0);
        // The first trait binds m to method 3. Extra copy i binds method 5 + i, so the copies use
        // methods 6 to 5 + extraMethods, matching the declared method count.
        U30(b, i == 0 ? 3 : 5 + i);
    }
    if (spec.selfTypeName) {
        // A slot trait (kind 0x00) whose type is multiname 5, the TypeName that names itself.
        U30(b, 4);  // var x:<self>
        b.push_back(0x00);
        U30(b, 0);
        U30(b, 5);
        U30(b, 0);
    }
    if (spec.traitNamesOwnClass) {
        // A class trait (kind 0x04) named Foo that points back at class 0, the class that holds
        // it.
        U30(b, 1);  // Foo inside Foo
        b.push_back(0x04);
        U30(b, 0);
        U30(b, 0);
    }
    U30(b, 1);  // class init
    U30(b, 0);

    // One script that defines the class.
    U30(b, 1);
    // The script initialiser is method 2, and its one trait defines class 0 under the name Foo.
    U30(b, 2);
    U30(b, 1);
    U30(b, 1);
    b.push_back(0x04);
    U30(b, 0);
    U30(b, 0);

    // Bodies.
    const Bytes ret = AbcCode({Op(0xD0), Op(0x30), Op(0x47)});
    Bytes bodies;
    uint32_t count = 0;
    Body(bodies, 0, 1, ret), ++count;
    Body(bodies, 1, 1, ret), ++count;
    Body(bodies, 2, 1, ret), ++count;
    Bytes m = spec.code;
    // newfunction 4 followed by pop runs before m's own code, which starts the closure chain.
    if (spec.mutualClosures) m = AbcCode({Op(0x40, {4}), Op(0x29), m});
    Body(bodies, 3, spec.localCount, m), ++count;
    if (spec.mutualClosures) {
        // Body 4 creates closure 5, and body 5 creates closure 4, so each returns a new instance
        // of the other.
        Body(bodies, 4, 1, AbcCode({Op(0x40, {5}), Op(0x48)})), ++count;
        Body(bodies, 5, 1, AbcCode({Op(0x40, {4}), Op(0x48)})), ++count;
    }
    for (uint32_t i = 1; i <= spec.extraMethods; ++i) Body(bodies, 5 + i, spec.localCount, spec.code), ++count;
    // count tracks the bodies actually written: 4 + extraMethods, or 6 + extraMethods when
    // mutualClosures is set.
    U30(b, count);
    b.insert(b.end(), bodies.begin(), bodies.end());
    return b;
}

// A movie-model library stream: `count` objects claimed, `sprites` empty
// sprites written (the current layout).
Bytes ModelLibrary(uint32_t count, uint32_t sprites)
{
    // A header of 0x00 selects the current version and the library stream in the cswfmodel header.
    // The fourth 32-bit value written below is the claimed object count.
    Bytes b{0x00};  // library reader, current layout
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, count);
    // Each record is 135 bytes, so 20000 sprites make about 2.7 MB. 0x3F800000 is the IEEE float
    // 1.0, which gives an identity matrix and unit colour multipliers with zero offsets.
    for (uint32_t i = 0; i < sprites; ++i) {
        Put16(b, 0x600);
        Put16(b, i + 1);                 // character id
        Put32(b, 0);                     // no raw data
        Put32(b, 0);                     // name
        for (int k = 0; k < 6; ++k) Put32(b, k == 0 || k == 3 ? 0x3F800000u : 0);  // matrix
        for (int k = 0; k < 8; ++k) Put32(b, k < 4 ? 0x3F800000u : 0);             // colour transform
        for (int k = 0; k < 4; ++k) Put32(b, 0);                                   // bounds
        b.push_back(0);                  // link type
        Put16(b, 39);                    // tag code
        b.push_back(1);                  // export in first frame
        for (int k = 0; k < 3; ++k) Put32(b, 0);  // link name, URL, class
        Put32(b, 0);                     // no layers
        for (int k = 0; k < 4; ++k) Put32(b, k == 0 ? 0xFFFFFFFFu : 0);  // layer, time, counter, extra
        b.push_back(0);                  // no init actions
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, 0);                     // extra text
        b.push_back(0);
        b.push_back(0);
    }
    return b;
}

std::vector<HostileInput> HostileInputs()
{
    std::vector<HostileInput> out;
    // as1 always uses kind 1 (frame) and defaults to SWF version 8.
    auto as1 = [&](std::string name, const Bytes& block, uint8_t version = 8) {
        out.push_back({"asdecompile1", std::move(name), Action1Input(block, version)});
    };
    as1("dup-add-chain-64", DupAddChain(64));
    as1("dup-add-chain-20000", DupAddChain(20000));
    as1("register-doubling-chain-64", RegisterDoublingChain(64));
    as1("nested-definefunction-100000", NestedFunctions(100000, false));
    as1("nested-definefunction2-100000", NestedFunctions(100000, true));
    as1("increment-1000000", ManyIncrements(1000000));
    as1("callfunction-count-7fffffff", HugeStackCount(0x3D, 0x7FFFFFFF, true));
    as1("callfunction-count-minus-1", HugeStackCount(0x3D, 0xFFFFFFFF, true));
    as1("callmethod-count-7fffffff", HugeStackCount(0x52, 0x7FFFFFFF, true));
    as1("newobject-count-7fffffff", HugeStackCount(0x40, 0x7FFFFFFF, true));
    as1("initarray-count-7fffffff", HugeStackCount(0x42, 0x7FFFFFFF, false));
    as1("initobject-count-7fffffff", HugeStackCount(0x43, 0x7FFFFFFF, false));
    // This block alone is presented as a version 6 movie.
    as1("script-tag-string", ScriptTagString(), 6);

    // Every as3 case goes through AbcInput, so each is a plain DoABC body.
    auto as3 = [&](std::string name, const AbcSpec& spec) {
        out.push_back({"asdecompile3", std::move(name), AbcInput(BuildAbc(spec))});
    };
    AbcSpec plain;
    as3("class-plain", plain);
    AbcSpec newarray;
    // newarray with a count of 0x7FFFFFFF runs on an empty stack, followed by pop and returnvoid.
    newarray.code = AbcCode({Op(0x56, {0x7FFFFFFF}), Op(0x29), Op(0x47)});
    as3("newarray-count-7fffffff", newarray);
    AbcSpec newobject;
    newobject.code = AbcCode({Op(0x55, {0x7FFFFFFF}), Op(0x29), Op(0x47)});
    as3("newobject-count-7fffffff", newobject);
    AbcSpec call;
    // getlex loads m, then callproperty on m claims 0x7FFFFFFF arguments.
    call.code = AbcCode({Op(0x60, {3}), Op(0x46, {3, 0x7FFFFFFF}), Op(0x29), Op(0x47)});
    as3("callproperty-count-7fffffff", call);
    AbcSpec lookup;
    // pushbyte 1 gives lookupswitch its index.
    lookup.code = AbcCode({Op(0x24, {1}), LookupSwitch(0x7FFFFFFF), Op(0x47)});
    as3("lookupswitch-count-7fffffff", lookup);
    AbcSpec self;
    self.selfTypeName = true;
    as3("typename-self", self);
    AbcSpec own;
    own.traitNamesOwnClass = true;
    as3("trait-names-own-class", own);
    AbcSpec closures;
    closures.mutualClosures = true;
    as3("mutual-closures", closures);
    AbcSpec locals;
    locals.localCount = 0x80000000u;
    // getlocal and setlocal use index 0x7FFFFFF0, which lies inside the declared 2^31 locals.
    locals.code = AbcCode({Op(0x62, {0x7FFFFFF0}), Op(0x63, {0x7FFFFFF0}), Op(0x47)});
    as3("local-count-2-31", locals);
    // Every body with a huge local count: the register cap times the bodies.
    AbcSpec manyLocals;
    manyLocals.localCount = 0x7FFFFFFFu;
    // m and all 2000 copies declare 0x7FFFFFFF locals, which makes 2001 bodies.
    manyLocals.extraMethods = 2000;
    as3("local-count-2-31-in-2000-bodies", manyLocals);

    out.push_back({"swfparse", "nested-sprites-2000", NestedSprites(2000)});
    out.push_back({"swfparse", "inflation-beyond-declared-length", InflationBomb()});
    // The tag stream is a few dozen bytes, but the header claims nearly 4 GiB.
    out.push_back({"swfparse", "declared-length-beyond-file", Movie(10, Tag(12, SetVarAround({})), 0xFFFFFFF0u)});

    // Claims 0xFFFFFFFF objects but writes no records.
    out.push_back({"cswfmodel", "library-count-ffffffff", ModelLibrary(0xFFFFFFFFu, 0)});
    out.push_back({"cswfmodel", "library-20000-sprites", ModelLibrary(20000, 20000)});
    out.push_back({"cswfmodel", "raw-tags-100000-empty", Bytes(1 + 2 * 100000, 0)});
    // 0x10 sets bits 3 to 4 to 2 (raw tag records) with version bits 0.
    out.back().bytes[0] = 0x10;
    // Odd indices are the first byte of each pair that follows the header byte. Each pair reads 40
    // 00, which is the little-endian value 0x0040, so the code is 0x40 >> 6 = 1 and the length is
    // 0.
    for (size_t i = 1; i < out.back().bytes.size(); i += 2) out.back().bytes[i] = 0x40;  // code 1, length 0
    return out;
}

}  // namespace vex::fuzz
