// Listing control and message directives: LIST with its options, NOLIST, PAGE, SPACE,
// TITLE, SUBTITLE, EXPAND, NOEXPAND, ERRORLEVEL, ERROR and MESSG.
#pragma once

#include <string_view>

namespace korax {

struct Assembly;

void HandleList(Assembly& a, std::string_view label, std::string_view operands);
void HandleNolist(Assembly& a, std::string_view label, std::string_view operands);
void HandlePage(Assembly& a, std::string_view label, std::string_view operands);
void HandleSpace(Assembly& a, std::string_view label, std::string_view operands);
void HandleTitle(Assembly& a, std::string_view label, std::string_view operands);
void HandleSubtitle(Assembly& a, std::string_view label, std::string_view operands);
void HandleExpand(Assembly& a, std::string_view label, std::string_view operands);
void HandleNoexpand(Assembly& a, std::string_view label, std::string_view operands);
void HandleErrorlevel(Assembly& a, std::string_view label, std::string_view operands);
void HandleError(Assembly& a, std::string_view label, std::string_view operands);
void HandleMessg(Assembly& a, std::string_view label, std::string_view operands);

}  // namespace korax
