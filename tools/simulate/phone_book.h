// phone_book.h: the callers and ports of the simulated answering machine.
//
// Names are bytes of the PC code page 437, as the machine stores them: 0x84 a-umlaut,
// 0x94 o-umlaut, 0x81 u-umlaut, 0x8E A-umlaut, 0x99 O-umlaut, 0x9A U-umlaut, 0xE1 sharp s.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace amw::simulate {

struct known_caller {
  std::string_view number;
  std::string_view name;
};

// Callers that have a rule in the caller table, so the machine knows their names.
namespace caller {
inline constexpr known_caller anna{"0301234567", "Anna M\x81ller"};
inline constexpr known_caller joerg{"0897654321",
                                    "J\x94rg Schr\x94"
                                    "der"};
inline constexpr known_caller gaertner{"0401112223",
                                       "Stra\xE1"
                                       "enbau G\x84rtner GmbH"};
inline constexpr known_caller tom{"0221555666", "<b>Tom & \"Jerry\"</b>"};
inline constexpr known_caller aerztehaus{"0711999888",
                                         "\x8E"
                                         "rztehaus Nord"};
inline constexpr known_caller oekostrom{"069333444", "\x99ko-Strom AG"};
inline constexpr known_caller uebersetzer{"+4930555777",
                                          "\x9A"
                                          "bersetzungsb\x81ro Lang"};
inline constexpr known_caller handy_max{"017612345678", "Handy Max"};
inline constexpr known_caller praxis{"0351777888", "Praxis Dr. Wei\xE1"};
}  // namespace caller

// The caller line of a call whose number the exchange did not pass on.
inline constexpr std::string_view withheld_caller = "Unbekannt";

std::span<const known_caller> known_callers();

// Numbers without a rule: the machine shows them as they are.
std::span<const std::string_view> unknown_numbers();

struct port {
  std::string number;  // the own number calls arrive on: the key of the port table
  std::string name;    // recorded as the target of each call
  bool active;
};

// The first count ports: Privat, Buero (with a code page 437 u-umlaut), Fax, Allgemein,
// then "Port 5" and onwards. Allgemein is switched off, the others are on.
std::vector<port> ports(int count);

// The port that takes data calls: Fax when there is one, else the last port.
const port& data_port(const std::vector<port>& all);

}  // namespace amw::simulate
