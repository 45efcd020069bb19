// The Windows entry point. The tail is cut from the process command line by
// the launcher's own rule rather than taken from the C runtime, whose start-up
// cuts the program name differently; the line comes as UTF-8, so arguments
// the ANSI code page cannot hold reach the application intact.
#include "host/host_services.h"
#include "host/trace.h"
#include "launcher/argument_list.h"
#include "launcher/command_tail.h"
#include "launcher/launch_sequence.h"

extern "C" int __stdcall WinMain(void*, void*, char*, int) {
  quenlet::HostServices& host = quenlet::RealHost();
  const char* commandLine = host.GetCommandLineUtf8();
  quenlet::Trace trace(host);
  if (trace.On()) {
    trace.Line(quenlet::BuildDescription());
    trace.Line({"command line ", quenlet::InQuotes(commandLine)});
  }
  quenlet::ArgumentList arguments(
      quenlet::CutCommandLineTail(host, commandLine, quenlet::CommandLineEncoding::kUtf8));
  return quenlet::RunLauncher(host, arguments, quenlet::Active(trace));
}
