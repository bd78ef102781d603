// What the printer asks of the print system: the queues there are, the default one, and
// taking a finished document as a job.  The system's own is CUPS (through libcups, the
// library Qt's print support uses as well); tests put a stand-in in its place.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Export.h"

namespace qyr::detail {

// Job options as name and value, in the order they are sent.
using TJobOptions = std::vector<std::pair<std::string, std::string>>;

struct TPrintSystem {
  // The installed queues ("name" or "name/instance"), in the print system's order.
  std::function<std::vector<std::string>()> Queues;
  // The default queue; empty when none is set.
  std::function<std::string()> DefaultQueue;
  // Gives the document in the file File (PDF) to Queue as a job named Title.  Returns an
  // empty text when the print system made the job, otherwise its reason for refusing.
  std::function<std::string(const std::string& Queue, const std::string& File, const std::string& Title,
                            const TJobOptions& Options)>
      Submit;
};

// The print system the printers use now.
QYR_API const TPrintSystem& PrintSystem();
// Puts System in place and returns the one it replaces.
QYR_API TPrintSystem SetPrintSystem(TPrintSystem System);
// The system's own print system (CUPS).
QYR_API TPrintSystem CupsPrintSystem();

}  // namespace qyr::detail
