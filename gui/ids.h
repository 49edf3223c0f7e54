// Control identifiers of the main window and the serial dialog.
//
// Controls that are not listed here take identifiers assigned by wx. Several
// controls share one identifier on purpose: the + and - buttons of a UHF
// channel both carry the channel's id, so one handler can tell from the id
// which frequency field to step; Minutes and Hours of one safety timer share
// the timer's id.
#pragma once

namespace ondaris {

enum ControlId : int {
    ID_MENU = 1000,  ///< reserved, given to no control
    ID_OPEN_CONFIGURATION = 1001,
    ID_SAVE_CONFIGURATION = 1002,
    ID_EXIT = 1003,
    ID_SERIAL_CONFIGURATION = 1004,
    ID_ENGLISH = 1005,
    ID_ITALIANO = 1006,
    ID_FIRMWARE_UPDATE = 1007,
    ID_ABOUT = 1008,
    ID_MANUAL = 1009,
    ID_CH1 = 1009,            ///< + / - of UHF channel 1 (receive, or both when linked)
    ID_CH1_TX = 1010,         ///< + / - of the channel-1 transmit frequency
    ID_SERIAL_PARITY = 1011,  ///< DTE_parity
    ID_RS_SELECTION = 1012,   ///< DTE_serialType
    ID_SAFETY = 1013,         ///< Minutes / Hours of the plain safety timer
    ID_RELE_STATO = 1014,     ///< safetyReleStatus
    ID_SAFETY_RL1 = 1015,     ///< Minutes / Hours of relay 1
    ID_RELE1_STATO = 1016,    ///< safetyReleStatus1
    ID_SAFETY_RL2 = 1017,     ///< Minutes / Hours of relay 2
    ID_RELE2_STATO = 1018,    ///< safetyReleStatus2
    ID_SAFETY_ANALOG = 1019,  ///< Minutes / Hours of the analog output
    ID_POWER_LEVEL = 1020,    ///< powerLevel
    ID_FRQ_1 = 1021,          ///< VHF agility boxes: ID_FRQ_1 + i is box i + 1
    ID_FRQ_2 = 1022,
    ID_FRQ_3 = 1023,
    ID_FRQ_4 = 1024,
    ID_FRQ_5 = 1025,
    ID_FRQ_6 = 1026,
    ID_CH2 = 1027,              ///< + / - of UHF channel 2
    ID_CH3 = 1028,              ///< + / - of UHF channel 3
    ID_LINKTEST_TIMER = 1029,   ///< linkTest_timer; its events go only to linkTest_OnTimer
    ID_SEARCH_SEQUENCE = 1030,  ///< search-order radio box of the serial dialog
};

/// Number of VHF agility check boxes (ID_FRQ_1 .. ID_FRQ_6).
inline constexpr int kAgilityBoxCount = 6;

}  // namespace ondaris
