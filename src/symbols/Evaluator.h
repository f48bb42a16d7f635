// The expression evaluator: operand text to a 32-bit value through an operator tree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/NewTypes.h"

namespace korax {

struct Assembly;

// The operators of the expression language. Binary and unary '+' and '-' share their
// rows; a node's Kind tells them apart.
enum TOperator : uint8_t {
  opNone,
  opMultiply, opDivide, opModulo,
  opAdd, opSubtract,
  opShiftLeft, opShiftRight,
  opGreaterEqual, opGreater, opLess, opLessEqual, opEqual, opNotEqual,
  opBitAnd,
  opBitXor, opBitOr,
  opLogicalAnd,
  opLogicalOr,
  opOpenParen, opCloseParen,
  opNot, opComplement,
  opUpper, opHigh, opLow,
  opScnszLow, opScnszHigh, opScnszUpper,
  opScnendLow, opScnendHigh, opScnendUpper,
  opScnstartLow, opScnstartHigh, opScnstartUpper,
  opPage, opBank,
};

// One node of an expression tree. Nodes live in the run's node pool and refer to each
// other by index, so the pool may grow while a tree is built.
struct TExprNode {
  uint8_t Kind = 0;         // 0 operand, 1 binary operator, 2 unary operator
  TOperator Op = opNone;    // operators
  uint8_t SymbolKind = skConstant;  // operand: the kind of the symbol it names, skConstant otherwise
  int32_t Left = -1;        // operators: left operand (none for a unary operator); -1 none
  int32_t Right = -1;       // operators: right operand, the only one of a unary operator
  int32_t Precedence = 0;   // binary: OperatorPrecedence; unary 8; 9 for a parenthesised group
  int32_t Value = 0;        // operand: its value
  int32_t SectionId = -1;     // operand that is a symbol: its section, -1 when undefined
  int32_t ObjectSymbol = -1;  // operand that is a symbol: its object-file index, -1 when undefined
};

struct EvaluatorState {
  bool SectionOperandContext = false;  // the operand of a section operator is being parsed
  std::vector<TExprNode> Nodes;  // pool reused by every evaluation of the run
  int32_t NodesInUse = 0;
  std::string Name;  // the name of a symbol operand being looked up, reused
};

// The operand of an operand field. relocation is the kind a relocatable result would take
// (an operator at the root such as HIGH or SCNEND_LOW gives its own kind instead); rkNone
// when the caller cannot use a relocatable result, which object mode reports as error 151.
// A failed parse gives the value 0.
TOperand EvaluateExpression(Assembly& a, std::string_view text, TRelocationKind relocation = rkNone);
int32_t OperatorPrecedence(std::string_view op);

}  // namespace korax
