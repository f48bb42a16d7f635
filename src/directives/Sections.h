// Section directives, EXTERN and GLOBAL, which need an object file, and the bank and page
// selection directives, which leave placeholders for the linker in object mode and
// compute their selection code otherwise.
#pragma once

#include <string>
#include <string_view>

namespace korax {

struct Assembly;

void HandleCode(Assembly& a, std::string_view label, std::string_view operands);
void HandleCodePack(Assembly& a, std::string_view label, std::string_view operands);
void HandleIdata(Assembly& a, std::string_view label, std::string_view operands);
void HandleIdataAcs(Assembly& a, std::string_view label, std::string_view operands);
void HandleUdata(Assembly& a, std::string_view label, std::string_view operands);
void HandleUdataAcs(Assembly& a, std::string_view label, std::string_view operands);
void HandleUdataOvr(Assembly& a, std::string_view label, std::string_view operands);
void HandleUdataShr(Assembly& a, std::string_view label, std::string_view operands);
void HandleAccessOvr(Assembly& a, std::string_view label, std::string_view operands);
void HandleExtern(Assembly& a, std::string_view label, std::string_view operands);
void HandleGlobal(Assembly& a, std::string_view label, std::string_view operands);
void HandleBanksel(Assembly& a, std::string_view label, std::string_view operands);
void HandleBankisel(Assembly& a, std::string_view label, std::string_view operands);
void HandlePagesel(Assembly& a, std::string_view label, std::string_view operands);
void HandlePageselw(Assembly& a, std::string_view label, std::string_view operands);
void HandleBcdirect(Assembly& a, std::string_view label, std::string_view operands);

// ".org_0", ".org_1", ...: the name of the next section an ORG opens in object mode.
std::string NextOrgSectionName(Assembly& a);

}  // namespace korax
