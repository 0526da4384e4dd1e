// Expression nodes that both decompilers build from the operands they pop.
// Each builder takes ownership of the operands it is given and returns the
// new node, whose text is finished source.
#pragma once

#include <cstdint>
#include <string>

class CSWFOperand;

// left op right. With strip, quoted string operands lose their quotes (the
// oldest action set treats them as names); with colourLiterals, string
// literal operands are wrapped in the literal colour. 0 - x prints as -x;
// a comparison with a literal on the left is turned around (5 < x: x > 5).
CSWFOperand* BuildBinaryExp(uint8_t op, CSWFOperand* left, CSWFOperand* right, bool strip,
                            bool colourLiterals);

// op operand (prefix) or operand op (postfix); a negation is tidied (!!x is
// x, !(a < b) is a >= b).
CSWFOperand* BuildUnaryExp(uint8_t op, CSWFOperand* operand, bool prefix);

// cond ? yes : no. yesSide and noSide are the statements the branch ran
// before its value, as a comma list; they are folded into the value.
CSWFOperand* BuildConditionalExp(CSWFOperand* cond, CSWFOperand* yes, const std::string& yesSide,
                                 CSWFOperand* no, const std::string& noSide);
