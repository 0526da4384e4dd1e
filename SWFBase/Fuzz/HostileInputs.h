// Hand-built hostile inputs for the fuzz targets: blocks that once made
// decompilers of this kind blow up (exponential trees, deep nesting, huge
// counts, self-references, markup in strings). The big ones are generated
// here rather than kept as files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vex::fuzz {

using Bytes = std::vector<uint8_t>;

struct HostileInput {
    std::string target;  // "asdecompile1", "asdecompile3", "swfparse" or "cswfmodel"
    std::string name;    // file name, unique per target
    Bytes bytes;         // in the target's input format
    // Still fails its bounds: kept out of the replay tests until the fix
    // lands (fuzz_hostile --open writes it for replaying by hand).
    bool open = false;
};

// Every named hostile input.
std::vector<HostileInput> HostileInputs();

// The target input that presents `block` as a frame action block.
Bytes Action1Input(const Bytes& block, uint8_t version = 8, uint8_t kind = 1);
// The target input that presents `body` as a DoABC (72) tag body.
Bytes AbcInput(const Bytes& body);

// Builds ActionScript 3 bytecode blocks with the fewest tables a class needs:
// one class "Foo" extending "Object" with a constructor, a class initialiser,
// a script that defines the class, and one method "m" whose body is `code`.
struct AbcSpec {
    Bytes code{0x47};                   // body of m (returnvoid)
    uint32_t localCount = 1;            // of m's body
    bool selfTypeName = false;          // a slot typed by a TypeName naming itself
    bool traitNamesOwnClass = false;    // an instance trait of kind Class naming class 0
    bool mutualClosures = false;        // two closures that create each other
    uint32_t extraMethods = 0;          // more methods like m, each with its own body
};
Bytes BuildAbc(const AbcSpec& spec);

}  // namespace vex::fuzz
