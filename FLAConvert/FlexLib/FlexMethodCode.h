// The one road from a method of an ActionScript 3 block to the statements the
// Flex rules read: a method goes in, its statement list comes out. Tests put a
// source of hand-made statement lists in its place.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class AS3abcCodeSegment;
class AS3Class;
class CAS3Decompiler;
class CSWFStatement;

// One decoded method; owns what its statement list points at.
struct FlexMethodCode {
    FlexMethodCode();
    ~FlexMethodCode();
    FlexMethodCode(const FlexMethodCode&) = delete;
    FlexMethodCode& operator=(const FlexMethodCode&) = delete;

    std::vector<CSWFStatement*> statements;  // in order
    bool looksUpDescriptor = false;          // the code looked up UIComponentDescriptor
    std::unique_ptr<std::ostringstream> scratch;  // the decompiler's output stream
    std::unique_ptr<CAS3Decompiler> decompiler;
    std::vector<std::unique_ptr<CSWFStatement>> owned;
};

class FlexMethodSource {
public:
    virtual ~FlexMethodSource() = default;
    // The method's statements, decoded as source text without HTML colouring;
    // null for a method the block does not have or one without a body.
    std::unique_ptr<FlexMethodCode> Decompile(AS3abcCodeSegment* block, AS3Class* cls, uint32_t method,
                                              const std::string& name);
    // How many methods were decoded so far.
    size_t DecompileCount() const { return m_count.load(); }

protected:
    virtual std::unique_ptr<FlexMethodCode> DoDecompile(AS3abcCodeSegment* block, AS3Class* cls, uint32_t method,
                                                        const std::string& name);

private:
    std::atomic<size_t> m_count{0};
};
