#pragma once

// The places where device failures can happen, with the fixed numbers the
// non-recoverable report quotes ("at line 202"). Each area has its hundred;
// a number once given is never reused for another place.
namespace qv::place {

inline constexpr int kNone = 0;

// Start-up, settings and the set-defaults editor.
inline constexpr int kStartupScreen = 100;
inline constexpr int kDefaultsOpen = 110;
inline constexpr int kDefaultsRead = 111;
inline constexpr int kDefaultsDelete = 112;
inline constexpr int kDefaultsWrite = 113;  // the rebuild during start-up
inline constexpr int kPrintWidth = 120;
inline constexpr int kStartupLineOpen = 130;
inline constexpr int kExit = 140;
inline constexpr int kEditorLineReopen = 160;
inline constexpr int kEditorSave = 161;

// The terminal: loop, command keys, prompt and status line.
inline constexpr int kLoopKeys = 200;
inline constexpr int kLoopSend = 201;
inline constexpr int kLoopReceive = 202;
inline constexpr int kLoopScreen = 203;
inline constexpr int kFlowControl = 204;
inline constexpr int kPrintout = 210;  // writing received or typed text to the printer
inline constexpr int kPrintoutOn = 220;
inline constexpr int kCommand = 221;
inline constexpr int kResumeCapture = 240;
inline constexpr int kResumePrintout = 241;
inline constexpr int kReply = 242;

// Files and transfers.
inline constexpr int kDriveProbe = 300;
inline constexpr int kFileList = 301;
inline constexpr int kSpecOpen = 302;
inline constexpr int kCaptureWrite = 310;
inline constexpr int kTransmit = 320;
inline constexpr int kXmodemReceive = 330;
inline constexpr int kXmodemSend = 340;
inline constexpr int kBatchReceive = 350;  // a YMODEM or ZMODEM receipt
inline constexpr int kBatchSend = 351;     // a YMODEM or ZMODEM transmission
inline constexpr int kDumpOpen = 360;
inline constexpr int kViewRead = 361;
inline constexpr int kDeleteFile = 362;
inline constexpr int kDumpWrite = 363;

// Dialing and line parameters.
inline constexpr int kEntryLineOpen = 400;
inline constexpr int kEntryStrips = 401;
inline constexpr int kDirectoryFile = 402;
inline constexpr int kDialWrite = 403;
inline constexpr int kDirectoryOpen = 404;  // Alt-D opening, or making, the directory file
inline constexpr int kLineReopen = 410;
inline constexpr int kLineFormat = 411;
inline constexpr int kManualLineOpen = 412;
inline constexpr int kRedial = 420;
inline constexpr int kHangUp = 430;

// Function keys.
inline constexpr int kKeyFile = 500;
inline constexpr int kKeyRevise = 501;  // the key file while the directory revises

}  // namespace qv::place
