// How the system stops on Windows. The x87 unit computes with its 64-bit significand (a
// process may start with 53). The arithmetic faults are found by the checks of
// core/arithmetic_checks.cpp, as on every platform, and stop in ArithmeticFault here; an
// integer division by zero, which the processor traps, reaches a vectored exception
// handler. Either names the function from the program's exported symbols, as the Linux
// build does from its dynamic ones. Ctrl-C and Ctrl-Break arrive
// through the console's control handler, on a thread of their own.
#include <io.h>
#include <windows.h>

#include <cxxabi.h>
#include <fcntl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console_hold.h"
#include "platform/core/os_io.h"
#include "platform/core/runtime_error.h"
#include "platform/core/runtime_stop.h"
#include "wide_text.h"

namespace viereck::platform {
namespace {

constinit SRWLOCK ending = SRWLOCK_INIT;  // one way out at a time: a Ctrl-C comes on its own thread

// x87 control word: exception masks in bits 0-5 (invalid 0, zero divide 2, overflow 3),
// precision in bits 8-9 (3: the 64-bit significand), rounding in 10-11 (0: nearest).
constexpr uint16_t kX87Invalid = 1 << 0, kX87ZeroDivide = 1 << 2, kX87Overflow = 1 << 3;
constexpr uint16_t kX87Trapped = kX87Invalid | kX87ZeroDivide | kX87Overflow;
constexpr uint16_t kX87Precision = 3 << 8;
// MXCSR: flags in bits 0-5, masks in 7-12 (invalid 7, zero divide 9, overflow 10).
constexpr uint32_t kSseTrapped = 1u << 7 | 1u << 9 | 1u << 10;

uint16_t X87Control() {
  uint16_t word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}
void SetX87Control(uint16_t word) { __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(word)); }
uint32_t SseControl() {
  uint32_t word = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(word));
  return word;
}
void SetSseControl(uint32_t word) { __asm__ volatile("ldmxcsr %0" : : "m"(word)); }

// Masks (quiet) or unmasks (trapping) the three faults, with clear flags either way.
void SetTraps(bool trapping) {
  uint16_t x87 = static_cast<uint16_t>((X87Control() | kX87Precision) & ~(3u << 10));
  x87 = trapping ? static_cast<uint16_t>(x87 & ~kX87Trapped) : static_cast<uint16_t>(x87 | kX87Trapped);
  SetX87Control(x87);
  uint32_t sse = SseControl() & ~0x3Fu;
  SetSseControl(trapping ? sse & ~kSseTrapped : sse | kSseTrapped);
}
bool Trapping() { return (X87Control() & kX87Trapped) != kX87Trapped; }

// Every real of the run has its 64 bits, also in what runs before main.
[[gnu::constructor]] void FullPrecision() { SetX87Control(static_cast<uint16_t>(X87Control() | kX87Precision)); }

// The exported function that begins at `rva` of the program, or null.
const char* ExportAt(const uint8_t* base, DWORD rva) {
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (dir.VirtualAddress == 0) return nullptr;
  auto exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  auto functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
  auto names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  auto ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i)
    if (functions[ordinals[i]] == rva) return reinterpret_cast<const char*>(base + names[i]);
  return nullptr;
}

// Names the program's own function that holds `pc` as function+offset; false when it
// is no exported function of the program.
bool NameOf(DWORD64 pc, char* out, std::size_t size) {
  auto base = reinterpret_cast<const uint8_t*>(GetModuleHandleW(nullptr));
  DWORD64 image = 0;
  PRUNTIME_FUNCTION entry = RtlLookupFunctionEntry(pc, &image, nullptr);
  if (entry == nullptr || image != reinterpret_cast<DWORD64>(base)) return false;
  const char* name = ExportAt(base, entry->BeginAddress);
  if (name == nullptr) return false;
  int status = -1;
  char* pretty = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::snprintf(out, size, "%s+0x%llx", status == 0 && pretty != nullptr ? pretty : name,
                static_cast<unsigned long long>(pc - image - entry->BeginAddress));
  std::free(pretty);
  return true;
}

// The program and an offset in it, for addr2line, where no name is to be had.
void NameByOffset(DWORD64 pc, char* out, std::size_t size) {
  char name[MAX_PATH] = "";
  ProgramName(name, sizeof name);
  std::snprintf(out, size, "%s+0x%llx", name,
                static_cast<unsigned long long>(pc - reinterpret_cast<DWORD64>(GetModuleHandleW(nullptr))));
}

// Names the place of a fault: from the faulting instruction outward, the first frame
// whose function is one of the program's own, as function+offset; a fault inside the
// C runtime is so reported at the system's function that called it.
void DescribeFault(const CONTEXT* fault, char* out, std::size_t size) {
  CONTEXT context = *fault;
  for (int depth = 0; depth < 64 && context.Rip != 0; ++depth) {
    DWORD64 image = 0;
    PRUNTIME_FUNCTION entry = RtlLookupFunctionEntry(context.Rip, &image, nullptr);
    // A return address points after its call; the call itself is one byte back.
    if (NameOf(depth == 0 ? context.Rip : context.Rip - 1, out, size)) return;
    if (entry == nullptr) {  // a leaf function: the return address is on top of the stack
      context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
      context.Rsp += 8;
      continue;
    }
    void* handler_data = nullptr;
    DWORD64 frame = 0;
    RtlVirtualUnwind(UNW_FLAG_NHANDLER, image, context.Rip, entry, &context, &handler_data, &frame, nullptr);
  }
  NameByOffset(fault->Rip, out, size);
}

}  // namespace

// The program's exported functions name a place as function+offset.
void DescribePlace(void* address, char* out, std::size_t size) {
  auto pc = reinterpret_cast<DWORD64>(address);
  if (!NameOf(pc, out, size)) NameByOffset(pc, out, size);
}

namespace {

// The error number of an arithmetic exception; 0 for any other exception.
int FaultCode(const EXCEPTION_RECORD* record, const CONTEXT* context) {
  switch (record->ExceptionCode) {
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return 200;
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_OVERFLOW: return 205;
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_UNDERFLOW: break;
    case STATUS_FLOAT_MULTIPLE_FAULTS:
    case STATUS_FLOAT_MULTIPLE_TRAPS: break;
    default: return 0;
  }
  // Which fault it was, from the flags the unit holds: the x87's status word, then SSE's.
  WORD x87 = context->FltSave.StatusWord;
  DWORD sse = context->MxCsr;
  if ((x87 & kX87ZeroDivide) != 0 || (sse & 4) != 0) return 200;
  if ((x87 & kX87Overflow) != 0 || (sse & 8) != 0) return 205;
  return 207;
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* pointers) {
  int code = FaultCode(pointers->ExceptionRecord, pointers->ContextRecord);
  if (code == 0) return EXCEPTION_CONTINUE_SEARCH;
  SetTraps(false);
  char where[256];
  DescribeFault(pointers->ContextRecord, where, sizeof where);
  RunError(code, where);
}

// Any other fault that would end the process (an access violation, say) puts the
// console back first.
LONG CALLBACK OnUnhandled(EXCEPTION_POINTERS*) {
  RunExitHooks();
  return EXCEPTION_CONTINUE_SEARCH;
}

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (CtrlBreakHeldBack()) return TRUE;
      CtrlBreak();
    default:
      // The console closes, the user logs off, the system shuts down: the hooks run,
      // then the system ends the process.
      RunExitHooks();
      return FALSE;
  }
}

}  // namespace

// No stop from outside suspends a Windows console program.
void AddSuspendHooks(SuspendHook, SuspendHook) {}

void EndProcess(int code) {
  HoldOwnConsole(code);
  // The C runtime's exit would run destructors under a thread that may still draw.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  for (;;) {
  }
}

void WriteFinalLine(const char* text, std::size_t length) {
  if (!WriteAll(1, text, length)) WriteAll(2, text, length);
}

void HoldExitHooks() { AcquireSRWLockExclusive(&ending); }
void ReleaseExitHooks() { ReleaseSRWLockExclusive(&ending); }

void InstallFaultTraps() {
  // The standard handles carry bytes: no CR is added before an LF, none taken away.
  for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
  // No dialog box for a drive without a disk or a crash: the run says it itself.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  AddVectoredExceptionHandler(1, OnException);
  SetUnhandledExceptionFilter(OnUnhandled);
  SetConsoleCtrlHandler(OnControl, TRUE);
  NoteMainThread();
  SetTraps(false);  // the 64-bit significand; the faults are checked, not trapped
}

QuietArithmetic::QuietArithmetic() : saved_(Trapping() ? 1 : 0) {
  if (saved_ != 0) SetTraps(false);
}

QuietArithmetic::~QuietArithmetic() {
  if (saved_ != 0) SetTraps(true);
}

}  // namespace viereck::platform
