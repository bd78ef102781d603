// The print system over CUPS, and the place where tests put another one.
#include <cups/cups.h>

#include "platform/Printers.h"

namespace qyr {

namespace {

// The destinations as Qt's print support names them: "queue" or "queue/instance".
std::string DestName(const cups_dest_t& D) {
  std::string name = D.name ? D.name : "";
  if (D.instance && *D.instance) name += std::string("/") + D.instance;
  return name;
}

template <class F>
void ForEachDest(F Visit) {
  cups_dest_t* dests = nullptr;
  const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < n; ++i) Visit(dests[i]);
  cupsFreeDests(n, dests);
}

std::vector<std::string> CupsQueues() {
  std::vector<std::string> names;
  ForEachDest([&](const cups_dest_t& d) { names.push_back(DestName(d)); });
  return names;
}

std::string CupsDefaultQueue() {
  std::string name;
  ForEachDest([&](const cups_dest_t& d) {
    if (d.is_default && name.empty()) name = DestName(d);
  });
  return name;
}

std::string CupsSubmit(const std::string& Queue, const std::string& File, const std::string& Title,
                       const TJobOptions& Options) {
  std::vector<cups_option_t> opts;
  opts.reserve(Options.size());
  for (const auto& [name, value] : Options)
    opts.push_back(cups_option_t{const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str())});
  // A job goes to the queue itself; an instance only names a set of saved options.
  const std::string queue = Queue.substr(0, Queue.find('/'));
  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), File.c_str(), Title.c_str(),
                                 static_cast<int>(opts.size()), opts.empty() ? nullptr : opts.data());
  if (job > 0) return std::string();
  const char* why = cupsLastErrorString();
  return why && *why ? std::string(why) : std::string("the print system made no job");
}

// Whether the scheduler can be reached at all.  With none running (stopped, or never
// installed) CUPS lists no destination, just as a scheduler without queues does, and says
// why only in its last error; a connection tells the two apart whatever the last call was.
bool CupsReachable() {
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 10000, nullptr);
  if (!http) return false;
  httpClose(http);
  return true;
}

TPrintSystem& Current() {
  static TPrintSystem system = CupsPrintSystem();
  return system;
}

}  // namespace

TPrintSystem CupsPrintSystem() { return TPrintSystem{CupsQueues, CupsDefaultQueue, CupsSubmit, CupsReachable}; }

const TPrintSystem& PrintSystem() { return Current(); }

TPrintSystem SetPrintSystem(TPrintSystem System) {
  TPrintSystem old = std::move(Current());
  Current() = std::move(System);
  return old;
}

}  // namespace qyr
