// The device table and its lookups.
#include "formats/DeviceTable.h"

#include <iterator>

namespace korax {

namespace {

// Device names: "K12", "K14", "K16" or "K16E" for the 12-bit, 14-bit, 16-bit and enhanced
// cores, then a digit for the program-memory class and a two-digit serial number; the type
// code repeats those digits after the core's base 0x2000, 0x4000, 0x6000 or 0x8000.
// Enhanced-core serials from 50 up implement extended mode. The generic rows KX12, KX14,
// KX16 and KX16E stand for a whole family with its largest limits.
//
// Program-memory classes:
//   12-bit    1: 0x1FF   2: 0x3FF   3: 0x7FF words
//   14-bit    1: 0x1FF   2: 0x3FF   3: 0x7FF   4: 0xFFF   5: 0x1FFF words
//   16-bit    1: 0x7FF   2: 0xFFF   3: 0x1FFF  4: 0x3FFF  5: 0x7FFF  6: 0xFFFF words
//   enhanced  1: 0x3FFF  2: 0x7FFF  3: 0xFFFF  4: 0x17FFF 5: 0x1FFFF bytes
//
// Rows are in release order, which mixes the cores; lookup does not depend on the order.
constexpr TProcessorInfo kProcessorTable[] = {
    // Name      Listed TypeCode Core             MaxRom    MaxRam Banks EepromLast Split Extended ConfigWithAddress
    {"K14101",   true,  0x4101, cfCore14,         0x1FF,    0x2F,  2, 0,     0,    false, false},
    {"K16E101",  true,  0x8101, cfCore16Enhanced, 0x3FFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K12101",   true,  0x2101, cfCore12,         0x1FF,    0x1F,  1, 0,     0,    false, false},
    {"K14102",   true,  0x4102, cfCore14,         0x1FF,    0x4F,  2, 0,     0,    false, false},
    {"K16E102",  true,  0x8102, cfCore16Enhanced, 0x3FFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K14103",   true,  0x4103, cfCore14,         0x1FF,    0x2F,  2, 0x3F,  0,    false, false},
    {"K16E103",  true,  0x8103, cfCore16Enhanced, 0x3FFF,   0xFF, 16, 0xFF,  0x7F, false, true},
    {"K14104",   true,  0x4104, cfCore14,         0x1FF,    0x4F,  2, 0,     0,    false, false},
    {"K16E104",  true,  0x8104, cfCore16Enhanced, 0x3FFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K12102",   true,  0x2102, cfCore12,         0x1FF,    0x1F,  1, 0,     0,    false, false},
    {"K14105",   true,  0x4105, cfCore14,         0x1FF,    0x2F,  2, 0,     0,    false, false},
    {"K16E105",  false, 0x8105, cfCore16Enhanced, 0x3FFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K14106",   true,  0x4106, cfCore14,         0x1FF,    0x4F,  2, 0x3F,  0,    false, false},
    {"K16E106",  true,  0x8106, cfCore16Enhanced, 0x3FFF,   0xFF, 16, 0xFF,  0x7F, false, true},
    {"K16101",   true,  0x6101, cfCore16,         0x7FF,    0xFF,  4, 0,     0,    false, false},
    {"K14107",   true,  0x4107, cfCore14,         0x1FF,    0x2F,  2, 0,     0,    false, false},
    {"K12103",   true,  0x2103, cfCore12,         0x1FF,    0x1F,  1, 0,     0,    false, false},
    {"K14108",   true,  0x4108, cfCore14,         0x1FF,    0x4F,  2, 0,     0,    false, false},
    {"K16E107",  true,  0x8107, cfCore16Enhanced, 0x3FFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K14109",   true,  0x4109, cfCore14,         0x1FF,    0x2F,  2, 0x3F,  0,    false, false},
    {"K16E108",  true,  0x8108, cfCore16Enhanced, 0x3FFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K14110",   true,  0x4110, cfCore14,         0x1FF,    0x4F,  2, 0,     0,    false, false},
    {"K12104",   true,  0x2104, cfCore12,         0x1FF,    0x1F,  1, 0,     0,    false, false},
    {"K16E109",  true,  0x8109, cfCore16Enhanced, 0x3FFF,   0xFF, 16, 0xFF,  0x7F, false, true},
    {"K14111",   true,  0x4111, cfCore14,         0x1FF,    0x2F,  2, 0,     0,    false, false},
    {"K16E110",  true,  0x8110, cfCore16Enhanced, 0x3FFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K14112",   false, 0x4112, cfCore14,         0x1FF,    0x4F,  2, 0x3F,  0,    false, false},
    {"K16E150",  true,  0x8150, cfCore16Enhanced, 0x3FFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K14201",   true,  0x4201, cfCore14,         0x3FF,    0x4F,  2, 0,     0,    false, false},
    {"K12105",   true,  0x2105, cfCore12,         0x1FF,    0x1F,  1, 0x3F,  0,    false, false},
    {"K16E151",  true,  0x8151, cfCore16Enhanced, 0x3FFF,   0xFF, 16, 0x3FF, 0x5F, true,  true},
    {"K14202",   true,  0x4202, cfCore14,         0x3FF,    0x6F,  2, 0,     0,    false, false},
    {"K14203",   true,  0x4203, cfCore14,         0x3FF,    0x2F,  2, 0x7F,  0,    false, false},
    {"K16E152",  true,  0x8152, cfCore16Enhanced, 0x3FFF,   0xFF, 16, 0xFF,  0x5F, true,  true},
    {"K12106",   true,  0x2106, cfCore12,         0x1FF,    0x1F,  1, 0,     0,    false, false},
    {"K14204",   true,  0x4204, cfCore14,         0x3FF,    0x4F,  2, 0,     0,    false, false},
    {"K16E153",  true,  0x8153, cfCore16Enhanced, 0x3FFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K14205",   true,  0x4205, cfCore14,         0x3FF,    0x6F,  2, 0,     0,    false, false},
    {"K16E154",  true,  0x8154, cfCore16Enhanced, 0x3FFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K14206",   true,  0x4206, cfCore14,         0x3FF,    0x2F,  2, 0x3F,  0,    false, false},
    {"K16E155",  true,  0x8155, cfCore16Enhanced, 0x3FFF,   0xFF, 16, 0x3FF, 0x5F, true,  true},
    {"K12107",   false, 0x2107, cfCore12,         0x1FF,    0x1F,  1, 0,     0,    false, false},
    {"K14207",   true,  0x4207, cfCore14,         0x3FF,    0x4F,  2, 0,     0,    false, false},
    {"K16E156",  true,  0x8156, cfCore16Enhanced, 0x3FFF,   0xFF, 16, 0xFF,  0x5F, true,  true},
    {"K16202",   true,  0x6202, cfCore16,         0xFFF,    0xFF,  4, 0,     0,    false, false},
    {"K14208",   true,  0x4208, cfCore14,         0x3FF,    0x6F,  2, 0,     0,    false, false},
    {"K16E157",  false, 0x8157, cfCore16Enhanced, 0x3FFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K14209",   true,  0x4209, cfCore14,         0x3FF,    0x2F,  2, 0x7F,  0,    false, false},
    {"K12108",   true,  0x2108, cfCore12,         0x1FF,    0x1F,  1, 0,     0,    false, false},
    {"K14210",   true,  0x4210, cfCore14,         0x3FF,    0x4F,  2, 0,     0,    false, false},
    {"K16E201",  true,  0x8201, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K14211",   true,  0x4211, cfCore14,         0x3FF,    0x6F,  2, 0,     0,    false, false},
    {"K16E202",  true,  0x8202, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K14212",   true,  0x4212, cfCore14,         0x3FF,    0x2F,  2, 0x3F,  0,    false, false},
    {"K12109",   true,  0x2109, cfCore12,         0x1FF,    0x1F,  1, 0,     0,    false, false},
    {"K16E203",  true,  0x8203, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0xFF,  0x7F, false, true},
    {"K14213",   true,  0x4213, cfCore14,         0x3FF,    0x4F,  2, 0,     0,    false, false},
    {"K16E204",  true,  0x8204, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K14214",   true,  0x4214, cfCore14,         0x3FF,    0x6F,  2, 0,     0,    false, false},
    {"K16E205",  true,  0x8205, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0,     0x7F, false, true},
    {"KX12",     true,  0x2312, cfCore12,         0x7FF,    0x1F,  4, 0,     0,    false, false},
    {"K12110",   true,  0x2110, cfCore12,         0x1FF,    0x1F,  1, 0x3F,  0,    false, false},
    {"K14215",   true,  0x4215, cfCore14,         0x3FF,    0x2F,  2, 0x7F,  0,    false, false},
    {"K16E206",  true,  0x8206, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0xFF,  0x7F, false, true},
    {"K14216",   true,  0x4216, cfCore14,         0x3FF,    0x4F,  2, 0,     0,    false, false},
    {"K14217",   true,  0x4217, cfCore14,         0x3FF,    0x6F,  2, 0,     0,    false, false},
    {"K16E207",  true,  0x8207, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K12111",   true,  0x2111, cfCore12,         0x1FF,    0x1F,  1, 0,     0,    false, false},
    {"K14218",   true,  0x4218, cfCore14,         0x3FF,    0x2F,  2, 0x3F,  0,    false, false},
    {"K16E208",  true,  0x8208, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K14219",   true,  0x4219, cfCore14,         0x3FF,    0x4F,  2, 0,     0,    false, false},
    {"K16E209",  false, 0x8209, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0xFF,  0x7F, false, true},
    {"K14220",   true,  0x4220, cfCore14,         0x3FF,    0x6F,  2, 0,     0,    false, false},
    {"K16E210",  true,  0x8210, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K12112",   true,  0x2112, cfCore12,         0x1FF,    0x1F,  1, 0,     0,    false, false},
    {"K16203",   true,  0x6203, cfCore16,         0xFFF,    0xFF,  8, 0,     0,    false, false},
    {"K14221",   true,  0x4221, cfCore14,         0x3FF,    0x2F,  2, 0x7F,  0,    false, false},
    {"K16E211",  true,  0x8211, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K14222",   true,  0x4222, cfCore14,         0x3FF,    0x4F,  2, 0,     0,    false, false},
    {"K16E212",  false, 0x8212, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0xFF,  0x7F, false, true},
    {"K14223",   true,  0x4223, cfCore14,         0x3FF,    0x6F,  2, 0,     0,    false, false},
    {"K12113",   true,  0x2113, cfCore12,         0x1FF,    0x1F,  1, 0,     0,    false, false},
    {"K16E250",  true,  0x8250, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K14224",   true,  0x4224, cfCore14,         0x3FF,    0x2F,  2, 0x3F,  0,    false, false},
    {"K14301",   true,  0x4301, cfCore14,         0x7FF,    0x6F,  4, 0x7F,  0,    false, false},
    {"K16E251",  true,  0x8251, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0x3FF, 0x5F, true,  true},
    {"K14302",   true,  0x4302, cfCore14,         0x7FF,    0x7F,  4, 0,     0,    false, false},
    {"K12114",   true,  0x2114, cfCore12,         0x1FF,    0x1F,  1, 0,     0,    false, false},
    {"K16E252",  true,  0x8252, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0xFF,  0x5F, true,  true},
    {"K14303",   true,  0x4303, cfCore14,         0x7FF,    0x6F,  4, 0,     0,    false, false},
    {"K16E253",  true,  0x8253, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K14304",   true,  0x4304, cfCore14,         0x7FF,    0x4F,  2, 0,     0,    false, false},
    {"K16E254",  true,  0x8254, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K12115",   true,  0x2115, cfCore12,         0x1FF,    0x1F,  1, 0x3F,  0,    false, false},
    {"K14305",   true,  0x4305, cfCore14,         0x7FF,    0x6F,  4, 0xFF,  0,    false, false},
    {"K16E255",  true,  0x8255, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0x3FF, 0x5F, true,  true},
    {"K14306",   true,  0x4306, cfCore14,         0x7FF,    0x7F,  4, 0,     0,    false, false},
    {"K16E256",  true,  0x8256, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0xFF,  0x5F, true,  true},
    {"K14307",   true,  0x4307, cfCore14,         0x7FF,    0x6F,  4, 0,     0,    false, false},
    {"K12116",   true,  0x2116, cfCore12,         0x1FF,    0x1F,  1, 0,     0,    false, false},
    {"K14308",   true,  0x4308, cfCore14,         0x7FF,    0x4F,  2, 0,     0,    false, false},
    {"K16E257",  true,  0x8257, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K14309",   true,  0x4309, cfCore14,         0x7FF,    0x6F,  4, 0x7F,  0,    false, false},
    {"K16E258",  true,  0x8258, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K16301",   true,  0x6301, cfCore16,         0x1FFF,   0xFF,  4, 0,     0,    false, false},
    {"K14310",   true,  0x4310, cfCore14,         0x7FF,    0x7F,  4, 0,     0,    false, false},
    {"K12201",   true,  0x2201, cfCore12,         0x3FF,    0x1F,  1, 0,     0,    false, false},
    {"K16E259",  true,  0x8259, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0x3FF, 0x5F, true,  true},
    {"K14311",   true,  0x4311, cfCore14,         0x7FF,    0x6F,  4, 0,     0,    false, false},
    {"K16E260",  true,  0x8260, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0xFF,  0x5F, true,  true},
    {"K14312",   true,  0x4312, cfCore14,         0x7FF,    0x4F,  2, 0,     0,    false, false},
    {"K16E261",  true,  0x8261, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K14313",   true,  0x4313, cfCore14,         0x7FF,    0x6F,  4, 0xFF,  0,    false, false},
    {"K12202",   true,  0x2202, cfCore12,         0x3FF,    0x1F,  2, 0,     0,    false, false},
    {"K16E262",  true,  0x8262, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K14314",   true,  0x4314, cfCore14,         0x7FF,    0x7F,  4, 0,     0,    false, false},
    {"K14315",   true,  0x4315, cfCore14,         0x7FF,    0x6F,  4, 0,     0,    false, false},
    {"K16E263",  false, 0x8263, cfCore16Enhanced, 0x7FFF,   0xFF, 16, 0x3FF, 0x5F, true,  true},
    {"K12203",   true,  0x2203, cfCore12,         0x3FF,    0x1F,  1, 0,     0,    false, false},
    {"K14316",   true,  0x4316, cfCore14,         0x7FF,    0x4F,  2, 0,     0,    false, false},
    {"KX14",     true,  0x4521, cfCore14,         0x1FFF,   0x7F,  4, 0,     0,    false, false},
    {"K16E301",  true,  0x8301, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K14317",   true,  0x4317, cfCore14,         0x7FF,    0x6F,  4, 0x7F,  0,    false, false},
    {"K16E302",  true,  0x8302, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K14318",   true,  0x4318, cfCore14,         0x7FF,    0x7F,  4, 0,     0,    false, false},
    {"K16E303",  true,  0x8303, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0xFF,  0x7F, false, true},
    {"K12204",   true,  0x2204, cfCore12,         0x3FF,    0x1F,  2, 0x3F,  0,    false, false},
    {"K14319",   true,  0x4319, cfCore14,         0x7FF,    0x6F,  4, 0,     0,    false, false},
    {"K16E304",  true,  0x8304, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K14320",   true,  0x4320, cfCore14,         0x7FF,    0x4F,  2, 0,     0,    false, false},
    {"K16E305",  true,  0x8305, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0x3FF, 0x7F, false, true},
    {"K14321",   true,  0x4321, cfCore14,         0x7FF,    0x6F,  4, 0xFF,  0,    false, false},
    {"K12205",   true,  0x2205, cfCore12,         0x3FF,    0x1F,  1, 0,     0,    false, false},
    {"K14322",   true,  0x4322, cfCore14,         0x7FF,    0x7F,  4, 0,     0,    false, false},
    {"K16E306",  true,  0x8306, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0xFF,  0x7F, false, true},
    {"K16302",   true,  0x6302, cfCore16,         0x1FFF,   0xFF,  8, 0xFF,  0,    false, false},
    {"K14323",   true,  0x4323, cfCore14,         0x7FF,    0x6F,  4, 0,     0,    false, false},
    {"K16E307",  false, 0x8307, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K14324",   true,  0x4324, cfCore14,         0x7FF,    0x4F,  2, 0,     0,    false, false},
    {"K12206",   true,  0x2206, cfCore12,         0x3FF,    0x1F,  2, 0,     0,    false, false},
    {"K16E308",  true,  0x8308, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K14325",   true,  0x4325, cfCore14,         0x7FF,    0x6F,  4, 0x7F,  0,    false, false},
    {"K16E309",  true,  0x8309, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0xFF,  0x7F, false, true},
    {"K14326",   true,  0x4326, cfCore14,         0x7FF,    0x7F,  4, 0,     0,    false, false},
    {"K16E310",  true,  0x8310, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0x3FF, 0x7F, false, true},
    {"K14327",   true,  0x4327, cfCore14,         0x7FF,    0x6F,  4, 0,     0,    false, false},
    {"K12207",   true,  0x2207, cfCore12,         0x3FF,    0x1F,  1, 0,     0,    false, false},
    {"K16E311",  false, 0x8311, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0,     0x7F, false, true},
    {"K14328",   true,  0x4328, cfCore14,         0x7FF,    0x4F,  2, 0,     0,    false, false},
    {"K16201",   true,  0x6201, cfCore16Basic,    0xFFF,    0xFF,  4, 0,     0,    false, false},
    {"MEMDEV8",  true,  0x1FFF, cfMemory8,        0x7F,     0,     0, 0,     0,    false, false},
    {"K14329",   true,  0x4329, cfCore14,         0x7FF,    0x6F,  4, 0xFF,  0,    false, false},
    {"K16E312",  true,  0x8312, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0xFF,  0x7F, false, true},
    {"K12208",   true,  0x2208, cfCore12,         0x3FF,    0x1F,  2, 0x3F,  0,    false, false},
    {"K14330",   true,  0x4330, cfCore14,         0x7FF,    0x7F,  4, 0,     0,    false, false},
    {"K16E350",  true,  0x8350, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K14331",   true,  0x4331, cfCore14,         0x7FF,    0x6F,  4, 0,     0,    false, false},
    {"K16E351",  true,  0x8351, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0x3FF, 0x5F, true,  true},
    {"K14332",   true,  0x4332, cfCore14,         0x7FF,    0x4F,  2, 0,     0,    false, false},
    {"K16E352",  true,  0x8352, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0xFF,  0x5F, true,  true},
    {"K12209",   false, 0x2209, cfCore12,         0x3FF,    0x1F,  1, 0,     0,    false, false},
    {"K14401",   true,  0x4401, cfCore14,         0xFFF,    0x7F,  4, 0,     0,    false, false},
    {"K16E353",  true,  0x8353, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K14402",   true,  0x4402, cfCore14,         0xFFF,    0x6F,  4, 0,     0,    false, false},
    {"K16E354",  true,  0x8354, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K16401",   true,  0x6401, cfCore16,         0x3FFF,   0xFF,  8, 0,     0,    false, false},
    {"K14403",   true,  0x4403, cfCore14,         0xFFF,    0x7F,  4, 0xFF,  0,    false, false},
    {"K12210",   true,  0x2210, cfCore12,         0x3FF,    0x1F,  2, 0,     0,    false, false},
    {"K14404",   true,  0x4404, cfCore14,         0xFFF,    0x6F,  4, 0,     0,    false, false},
    {"K16E355",  true,  0x8355, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0x3FF, 0x5F, true,  true},
    {"K14405",   true,  0x4405, cfCore14,         0xFFF,    0x7F,  4, 0,     0,    false, false},
    {"K16E356",  true,  0x8356, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0xFF,  0x5F, true,  true},
    {"K14406",   true,  0x4406, cfCore14,         0xFFF,    0x6F,  4, 0xFF,  0,    false, false},
    {"K12211",   true,  0x2211, cfCore12,         0x3FF,    0x1F,  1, 0,     0,    false, false},
    {"K16E357",  true,  0x8357, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K14407",   true,  0x4407, cfCore14,         0xFFF,    0x7F,  4, 0,     0,    false, false},
    {"K16E358",  true,  0x8358, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K14408",   true,  0x4408, cfCore14,         0xFFF,    0x6F,  4, 0,     0,    false, false},
    {"K16E359",  false, 0x8359, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0x3FF, 0x5F, true,  true},
    {"K14409",   true,  0x4409, cfCore14,         0xFFF,    0x7F,  4, 0xFF,  0,    false, false},
    {"K12212",   true,  0x2212, cfCore12,         0x3FF,    0x1F,  2, 0x3F,  0,    false, false},
    {"K16E360",  true,  0x8360, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0xFF,  0x5F, true,  true},
    {"K14410",   true,  0x4410, cfCore14,         0xFFF,    0x6F,  4, 0,     0,    false, false},
    {"K14411",   true,  0x4411, cfCore14,         0xFFF,    0x7F,  4, 0,     0,    false, false},
    {"K16E361",  true,  0x8361, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K12213",   true,  0x2213, cfCore12,         0x3FF,    0x1F,  1, 0,     0,    false, false},
    {"K14412",   true,  0x4412, cfCore14,         0xFFF,    0x6F,  4, 0xFF,  0,    false, false},
    {"K16E362",  true,  0x8362, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K14413",   true,  0x4413, cfCore14,         0xFFF,    0x7F,  4, 0,     0,    false, false},
    {"K16E363",  true,  0x8363, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0x3FF, 0x5F, true,  true},
    {"K14414",   true,  0x4414, cfCore14,         0xFFF,    0x6F,  4, 0,     0,    false, false},
    {"K16E364",  true,  0x8364, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0xFF,  0x5F, true,  true},
    {"K12214",   true,  0x2214, cfCore12,         0x3FF,    0x1F,  2, 0,     0,    false, false},
    {"K14415",   true,  0x4415, cfCore14,         0xFFF,    0x7F,  4, 0xFF,  0,    false, false},
    {"K16E365",  true,  0x8365, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K16402",   true,  0x6402, cfCore16,         0x3FFF,   0xFF,  9, 0,     0,    false, false},
    {"K14416",   true,  0x4416, cfCore14,         0xFFF,    0x6F,  4, 0,     0,    false, false},
    {"K16E366",  true,  0x8366, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0,     0x5F, true,  true},
    {"K14417",   true,  0x4417, cfCore14,         0xFFF,    0x7F,  4, 0,     0,    false, false},
    {"K12215",   true,  0x2215, cfCore12,         0x3FF,    0x1F,  1, 0,     0,    false, false},
    {"KX16",     true,  0x6602, cfCore16,         0xFFFF,   0xFF,  9, 0,     0,    false, false},
    {"K14418",   true,  0x4418, cfCore14,         0xFFF,    0x6F,  4, 0xFF,  0,    false, false},
    {"K16E367",  true,  0x8367, cfCore16Enhanced, 0xFFFF,   0xFF, 16, 0x3FF, 0x5F, true,  true},
    {"K14419",   true,  0x4419, cfCore14,         0xFFF,    0x7F,  4, 0,     0,    false, false},
    {"K16E401",  true,  0x8401, cfCore16Enhanced, 0x17FFF,  0xFF, 16, 0,     0x7F, false, true},
    {"K14420",   true,  0x4420, cfCore14,         0xFFF,    0x6F,  4, 0,     0,    false, false},
    {"K12216",   true,  0x2216, cfCore12,         0x3FF,    0x1F,  2, 0x3F,  0,    false, false},
    {"K16E402",  true,  0x8402, cfCore16Enhanced, 0x17FFF,  0xFF, 16, 0,     0x7F, false, true},
    {"K14421",   true,  0x4421, cfCore14,         0xFFF,    0x7F,  4, 0xFF,  0,    false, false},
    {"K16E403",  true,  0x8403, cfCore16Enhanced, 0x17FFF,  0xFF, 16, 0xFF,  0x7F, false, true},
    {"K14422",   true,  0x4422, cfCore14,         0xFFF,    0x6F,  4, 0,     0,    false, false},
    {"K16E404",  true,  0x8404, cfCore16Enhanced, 0x17FFF,  0xFF, 16, 0,     0x7F, false, true},
    {"K12301",   true,  0x2301, cfCore12,         0x7FF,    0x1F,  2, 0,     0,    false, false},
    {"K14423",   true,  0x4423, cfCore14,         0xFFF,    0x7F,  4, 0,     0,    false, false},
    {"K16E405",  false, 0x8405, cfCore16Enhanced, 0x17FFF,  0xFF, 16, 0x3FF, 0x7F, false, true},
    {"K14424",   true,  0x4424, cfCore14,         0xFFF,    0x6F,  4, 0xFF,  0,    false, false},
    {"K14425",   true,  0x4425, cfCore14,         0xFFF,    0x7F,  4, 0,     0,    false, false},
    {"K16E406",  true,  0x8406, cfCore16Enhanced, 0x17FFF,  0xFF, 16, 0xFF,  0x7F, false, true},
    {"K12302",   true,  0x2302, cfCore12,         0x7FF,    0x1F,  4, 0,     0,    false, false},
    {"K14426",   true,  0x4426, cfCore14,         0xFFF,    0x6F,  4, 0,     0,    false, false},
    {"K16E450",  true,  0x8450, cfCore16Enhanced, 0x17FFF,  0xFF, 16, 0,     0x5F, true,  true},
    {"K14427",   true,  0x4427, cfCore14,         0xFFF,    0x7F,  4, 0xFF,  0,    false, false},
    {"K16E451",  true,  0x8451, cfCore16Enhanced, 0x17FFF,  0xFF, 16, 0x3FF, 0x5F, true,  true},
    {"K14428",   true,  0x4428, cfCore14,         0xFFF,    0x6F,  4, 0,     0,    false, false},
    {"K16E452",  true,  0x8452, cfCore16Enhanced, 0x17FFF,  0xFF, 16, 0xFF,  0x5F, true,  true},
    {"K12303",   true,  0x2303, cfCore12,         0x7FF,    0x1F,  4, 0x3F,  0,    false, false},
    {"K16501",   true,  0x6501, cfCore16,         0x7FFF,   0xFF,  8, 0,     0,    false, false},
    {"K14429",   true,  0x4429, cfCore14,         0xFFF,    0x7F,  4, 0,     0,    false, false},
    {"K16E453",  true,  0x8453, cfCore16Enhanced, 0x17FFF,  0xFF, 16, 0,     0x5F, true,  true},
    {"K14430",   true,  0x4430, cfCore14,         0xFFF,    0x6F,  4, 0xFF,  0,    false, false},
    {"K16E454",  true,  0x8454, cfCore16Enhanced, 0x17FFF,  0xFF, 16, 0,     0x5F, true,  true},
    {"K14431",   true,  0x4431, cfCore14,         0xFFF,    0x7F,  4, 0,     0,    false, false},
    {"K12304",   true,  0x2304, cfCore12,         0x7FF,    0x1F,  2, 0,     0,    false, false},
    {"K16E455",  true,  0x8455, cfCore16Enhanced, 0x17FFF,  0xFF, 16, 0x3FF, 0x5F, true,  true},
    {"K14432",   true,  0x4432, cfCore14,         0xFFF,    0x6F,  4, 0,     0,    false, false},
    {"K14501",   true,  0x4501, cfCore14,         0x1FFF,   0x7F,  4, 0,     0,    false, false},
    {"K16E456",  true,  0x8456, cfCore16Enhanced, 0x17FFF,  0xFF, 16, 0xFF,  0x5F, true,  true},
    {"K14502",   true,  0x4502, cfCore14,         0x1FFF,   0x7F,  4, 0xFF,  0,    false, false},
    {"K12305",   true,  0x2305, cfCore12,         0x7FF,    0x1F,  4, 0,     0,    false, false},
    {"K16E457",  true,  0x8457, cfCore16Enhanced, 0x17FFF,  0xFF, 16, 0,     0x5F, true,  true},
    {"MEMDEV16", true,  0x1FFF, cfMemory16,       0x7F,     0,     0, 0,     0,    false, false},
    {"K14503",   true,  0x4503, cfCore14,         0x1FFF,   0x7F,  4, 0,     0,    false, false},
    {"K16E458",  true,  0x8458, cfCore16Enhanced, 0x17FFF,  0xFF, 16, 0,     0x5F, true,  true},
    {"K14504",   true,  0x4504, cfCore14,         0x1FFF,   0x7F,  4, 0xFF,  0,    false, false},
    {"K16E459",  true,  0x8459, cfCore16Enhanced, 0x17FFF,  0xFF, 16, 0x3FF, 0x5F, true,  true},
    {"K12306",   true,  0x2306, cfCore12,         0x7FF,    0x1F,  4, 0,     0,    false, false},
    {"K14505",   true,  0x4505, cfCore14,         0x1FFF,   0x7F,  4, 0,     0,    false, false},
    {"K16E501",  true,  0x8501, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0,     0x7F, false, true},
    {"K14506",   true,  0x4506, cfCore14,         0x1FFF,   0x7F,  4, 0xFF,  0,    false, false},
    {"K16E502",  true,  0x8502, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0,     0x7F, false, true},
    {"K14507",   true,  0x4507, cfCore14,         0x1FFF,   0x7F,  4, 0,     0,    false, false},
    {"K12307",   true,  0x2307, cfCore12,         0x7FF,    0x1F,  2, 0,     0,    false, false},
    {"K14508",   true,  0x4508, cfCore14,         0x1FFF,   0x7F,  4, 0xFF,  0,    false, false},
    {"K16E503",  true,  0x8503, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0xFF,  0x7F, false, true},
    {"K14509",   true,  0x4509, cfCore14,         0x1FFF,   0x7F,  4, 0,     0,    false, false},
    {"K16E504",  true,  0x8504, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0,     0x7F, false, true},
    {"K16601",   true,  0x6601, cfCore16,         0xFFFF,   0xFF,  9, 0x3FF, 0,    false, false},
    {"K14510",   true,  0x4510, cfCore14,         0x1FFF,   0x7F,  4, 0xFF,  0,    false, false},
    {"K12308",   true,  0x2308, cfCore12,         0x7FF,    0x1F,  4, 0,     0,    false, false},
    {"K16E505",  true,  0x8505, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0x3FF, 0x7F, false, true},
    {"K14511",   true,  0x4511, cfCore14,         0x1FFF,   0x7F,  4, 0,     0,    false, false},
    {"K16E506",  true,  0x8506, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0xFF,  0x7F, false, true},
    {"K14512",   true,  0x4512, cfCore14,         0x1FFF,   0x7F,  4, 0xFF,  0,    false, false},
    {"K16E550",  true,  0x8550, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0,     0x5F, true,  true},
    {"K14513",   true,  0x4513, cfCore14,         0x1FFF,   0x7F,  4, 0,     0,    false, false},
    {"K12309",   true,  0x2309, cfCore12,         0x7FF,    0x1F,  4, 0x3F,  0,    false, false},
    {"K16E551",  true,  0x8551, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0x3FF, 0x5F, true,  true},
    {"K14514",   true,  0x4514, cfCore14,         0x1FFF,   0x7F,  4, 0xFF,  0,    false, false},
    {"K14515",   true,  0x4515, cfCore14,         0x1FFF,   0x7F,  4, 0,     0,    false, false},
    {"K16E552",  true,  0x8552, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0xFF,  0x5F, true,  true},
    {"K12310",   true,  0x2310, cfCore12,         0x7FF,    0x1F,  2, 0,     0,    false, false},
    {"K14516",   true,  0x4516, cfCore14,         0x1FFF,   0x7F,  4, 0xFF,  0,    false, false},
    {"K16E553",  true,  0x8553, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0,     0x5F, true,  true},
    {"K14517",   true,  0x4517, cfCore14,         0x1FFF,   0x7F,  4, 0,     0,    false, false},
    {"K16E554",  true,  0x8554, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0,     0x5F, true,  true},
    {"K14518",   true,  0x4518, cfCore14,         0x1FFF,   0x7F,  4, 0xFF,  0,    false, false},
    {"K16E555",  true,  0x8555, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0x3FF, 0x5F, true,  true},
    {"K12311",   true,  0x2311, cfCore12,         0x7FF,    0x1F,  4, 0,     0,    false, false},
    {"K14519",   true,  0x4519, cfCore14,         0x1FFF,   0x7F,  4, 0,     0,    false, false},
    {"K16E556",  true,  0x8556, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0xFF,  0x5F, true,  true},
    {"KX16E",    true,  0x8104, cfCore16Enhanced, 0x1FFFFF, 0xFF, 16, 0,     0x5F, true,  true},
    {"K14520",   true,  0x4520, cfCore14,         0x1FFF,   0x7F,  4, 0xFF,  0,    false, false},
    {"K16E557",  true,  0x8557, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0,     0x5F, true,  true},
    {"K14521",   true,  0x4521, cfCore14,         0x1FFF,   0x7F,  4, 0,     0,    false, false},
    {"K12312",   true,  0x2312, cfCore12,         0x7FF,    0x1F,  4, 0,     0,    false, false},
    {"K14522",   true,  0x4522, cfCore14,         0x1FFF,   0x7F,  4, 0xFF,  0,    false, false},
    {"K16E558",  true,  0x8558, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0,     0x5F, true,  true},
    {"K16602",   true,  0x6602, cfCore16,         0xFFFF,   0xFF,  9, 0,     0,    false, false},
    {"K14523",   true,  0x4523, cfCore14,         0x1FFF,   0x7F,  4, 0,     0,    false, true},
    {"K16E559",  true,  0x8559, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0x3FF, 0x5F, true,  true},
    {"K14524",   true,  0x4524, cfCore14,         0x1FFF,   0x7F,  4, 0xFF,  0,    false, true},
    {"K12313",   true,  0x2313, cfCore12,         0x7FF,    0x1F,  8, 0,     0,    false, false},
    {"K16E560",  true,  0x8560, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0xFF,  0x5F, true,  true},
    {"K14525",   true,  0x4525, cfCore14,         0x1FFF,   0x7F,  4, 0,     0,    false, true},
    {"K16E561",  true,  0x8561, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0,     0x5F, true,  true},
    {"K14526",   true,  0x4526, cfCore14,         0x1FFF,   0x7F,  4, 0xFF,  0,    false, true},
    {"K16E562",  true,  0x8562, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0,     0x5F, true,  true},
    {"K14527",   true,  0x4527, cfCore14,         0x1FFF,   0x7F,  4, 0,     0,    false, true},
    {"K12314",   true,  0x2314, cfCore12,         0x7FF,    0x1F,  8, 0,     0,    false, false},
    {"K16E563",  false, 0x8563, cfCore16Enhanced, 0x1FFFF,  0xFF, 16, 0x3FF, 0x5F, true,  true},
    {"K14528",   true,  0x4528, cfCore14,         0x1FFF,   0x7F,  4, 0xFF,  0,    false, true},
};

// TCoreFamily code → object word width, addresses per word, data-EEPROM base.
constexpr TCoreInfo kCoreTable[] = {
    {cfNone, 0, 1, 0},
    {cfCore12, 12, 1, 0x2100},
    {cfCore14, 14, 1, 0x2100},
    {cfCore16Basic, 16, 1, 0x2100},
    {cfCore16, 16, 1, 0x2100},
    {cfMemory8, 8, 0, 0x2100},
    {cfMemory16, 16, 0, 0x2100},
    {cfCore16Enhanced, 8, 2, 0xF00000},
};

// These four names are the only thing that marks a row as generic; TProcessorInfo rows in
// kProcessorTable carry no flag for it. Each must be spelled exactly as its table row, since
// IsGenericDevice compares whole strings. Each of the four rows repeats the type code of a real
// device: KX12 has 0x2312 like K12312, KX14 0x4521 like K14521, KX16 0x6602 like K16602, and KX16E
// 0x8104 like K16E104. A new generic row must therefore be named here too, or
// FindProcessorByIdentity would treat it as an ordinary device and could return it in place of the
// real one.
constexpr std::string_view kGenericNames[] = {"KX12", "KX14", "KX16", "KX16E"};

}  // namespace

// Uses the family code directly as an index into kCoreTable, so row N must describe the family
// whose enum value is N. A new family has to be inserted at the position of its value, not simply
// appended. For cfCore14 the result is a 14-bit object word, one address per word and an EEPROM
// base of 0x2100. The reference points at a constant with static lifetime, so callers may keep it
// for the whole run.
const TCoreInfo& CoreRow(TCoreFamily core) {
  // The table has eight rows, so indexes 0 to 7 are looked up and a larger value gets the cfNone
  // row instead of reading past the end. That row has word width 0, one address per word and
  // EEPROM base 0. Callers thus get a valid reference in either case, and have to look at the
  // row's contents, for example the zero width, to notice that the family was not known.
  return core < std::size(kCoreTable) ? kCoreTable[core] : kCoreTable[cfNone];
}

// Tests for membership by comparing the whole 32-bit value with each entry of kLfsrNoticeCodes.
// Nothing is masked or shifted first, so the caller has to pass the code in the same form as the
// list holds it; a code with extra bits set does not match.
bool IsLfsrNoticeCode(uint32_t code) {
  // The scan is linear and stops at the first hit, so neither the order of the list nor a repeated
  // entry affects the result.
  for (uint32_t c : kLfsrNoticeCodes)
    if (c == code) return true;
  return false;
}

// Rewrites the name in place into the spelling the device table uses, in three steps whose order
// matters: cut to maxLen, convert to upper case, drop the family prefix. FindProcessor and
// IsGenericDevice compare exactly, so a name typed by a user should pass through here before it
// reaches them. An empty name stays empty. Nothing here checks that the result is a known device;
// that is left to the lookup.
void NormaliseDeviceName(std::string& name, int maxLen) {
  // A negative maxLen means no limit, while 0 empties the name. The size test matters as well:
  // resize on a shorter string would lengthen it with null characters, and the padded name would
  // then equal no table entry. The cut comes before the prefix is removed, so prefix characters
  // count towards the limit. With maxLen 4, "k16e101" is cut to "k16e" here and becomes "K16E" in
  // the next step, which is no longer the name of a device.
  if (maxLen >= 0 && name.size() > static_cast<size_t>(maxLen)) name.resize(maxLen);
  // Only the ASCII letters a to z change; digits and all other bytes pass through, and the result
  // does not depend on the locale. For 'k' the sum is 107 - 97 + 65 = 75, which is 'K'. This has
  // to run before the prefix test below, so that a prefix typed in lower case is recognised too.
  // It also means that kFamilyPrefix can match only if it contains no lower-case letters itself.
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // The strict size comparison leaves a name that consists of the prefix alone as it is, so this
  // step never turns a non-empty name into an empty one. One prefix at most is removed per call.
  // The function is therefore not strictly repeatable: a name that begins with the prefix twice
  // loses one copy on the first call and the other on a second call, provided something follows
  // them.
  if (name.size() > kFamilyPrefix.size() && name.starts_with(kFamilyPrefix))
    name.erase(0, kFamilyPrefix.size());
}

// Hands out a view of the whole table without copying it; the rows are constants with static
// lifetime, so the span and pointers into it stay valid. The view is unfiltered: it includes rows
// whose Listed field is false, such as K16E105, the four generic rows and the two memory devices.
// Rows come in table order with the cores mixed, so a caller that shows them grouped or sorted has
// to arrange them itself.
std::span<const TProcessorInfo> ProcessorTable() { return kProcessorTable; }
// The row at index 0 is the cfNone placeholder, not a real core, so a loop over actual families
// has to skip it. Indexing this span by a family code lacks the range check that CoreRow makes,
// which makes CoreRow the better choice for a single lookup. The addresses-per-word field is 0 for
// cfMemory8 and cfMemory16, so code that divides by it must handle those two families first.
std::span<const TCoreInfo> CoreTable() { return kCoreTable; }

// Scans the table from the top and returns the first row with exactly this name. The comparison is
// case-sensitive and the table names are in upper case, so "K14101" is found and "k14101" is not;
// run NormaliseDeviceName first on names from outside. The result points into the constant table,
// so it needs no release and does not expire. Generic names such as "KX14" and memory devices such
// as "MEMDEV8" are found in the same way as real devices.
const TProcessorInfo* FindProcessor(std::string_view name) {
  // The Listed field is not consulted, so a device left unlisted, such as K12107, can still be
  // selected by its name. The table is not sorted by name, so the linear scan cannot be replaced
  // by a binary search without sorting the rows or adding an index first.
  for (const TProcessorInfo& row : kProcessorTable)
    if (row.Name == name) return &row;
  // Null is the normal answer for an unknown name, an empty one included, so each caller has to
  // test the pointer before it reads the row.
  return nullptr;
}

// Tells a family-wide row from a real device by name alone, without looking into the device table.
// FindProcessorByIdentity relies on it to separate rows that share a type code: "KX16E" gives true
// and "K16E104" gives false, although both rows carry 0x8104. The name must already be in upper
// case, since "kx16e" gives false.
bool IsGenericDevice(std::string_view name) {
  // Whole names are compared, not beginnings. A prefix test on "KX16" would also accept "KX16E",
  // and any other name that merely starts the same way would pass as generic.
  for (std::string_view g : kGenericNames)
    if (g == name) return true;
  return false;
}

// Finds the device that a type code stands for when no name is at hand. The code alone is not
// enough, so three things must agree: the code, whether a generic row is wanted, and the object
// word width of the row's core. For 0x2312 and width 12, generic true gives KX12 and generic false
// gives K12312. The width is that of kCoreTable, so an enhanced core is asked for with 8, not 16.
// The result is null when no row fits, and otherwise points into the constant table.
const TProcessorInfo* FindProcessorByIdentity(uint32_t typeCode, bool generic, uint32_t programWordWidth) {
  // The generic enhanced row with extended mode on names an extended-mode device instead.
  if (generic && typeCode == kGenericExtendedTypeCode) {
    // The row is fetched by name because the scan below could reach KX16E only through the code in
    // its own row, 0x8104. The returned row still has that value in TypeCode, so a caller that
    // needs to know which code was asked for, and with it whether extended mode was on, has to
    // keep the code it passed in. With generic false this branch is skipped, and the same code is
    // looked up like that of any ordinary device.
    const TProcessorInfo* row = FindProcessor("KX16E");
    // Both outcomes return here, so a width other than the 8 bits of the enhanced core gives null
    // straight away and does not go on to the table scan. The pointer is tested before it is used
    // because the lookup depends on the literal "KX16E" matching a table row; if that row were
    // renamed, the result would be null rather than a read through a null pointer.
    return row && CoreRow(row->Core).ObjectWordWidth == programWordWidth ? row : nullptr;
  }
  // Code 0x1FFF shows why the width is compared. With width 8 the scan stops at MEMDEV8; with
  // width 16 it passes over that row, although the code is equal, and goes on to MEMDEV16. The
  // code is compared first, so the name and core lookups run only for the few rows that share it.
  // Listed plays no part: 0x8105 with width 8 finds K16E105. A new row should keep the combination
  // of code, generic state and width unique, because otherwise the earlier row wins.
  for (const TProcessorInfo& row : kProcessorTable) {
    // Type codes are not unique: the two memory devices share one and differ by width.
    if (row.TypeCode == typeCode && IsGenericDevice(row.Name) == generic &&
        CoreRow(row.Core).ObjectWordWidth == programWordWidth)
      return &row;
  }
  // Null does not say which of the three conditions failed. Code 0x4101 with generic false and
  // width 16 ends here although K14101 has that code, because its core has 14-bit words. A caller
  // that wants to report the reason has to find it out for itself, for instance by going through
  // ProcessorTable for rows with the same code.
  return nullptr;
}

}  // namespace korax
