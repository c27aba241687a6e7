#pragma once
// Charge formulas: after the caller has put the numbers in place of the
// variables (面积, 楼层, 数量, 单价, 阶梯金额), the arithmetic is evaluated by
// rewriting the text step by step: brackets innermost first, then * and /
// from left to right, then + and -.
#include <string>
#include <string_view>

namespace qv {

// The value in the general number form, the text unchanged when it holds no
// operator once the brackets are resolved ("7.50" stays "7.50"), or an error
// text that begins with "公式错误". Never throws.
std::string EvalFormula(std::string_view formula);

}  // namespace qv
