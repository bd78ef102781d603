// The entry points of bench/peers/former_geodb.h, compiled with the former version's
// sources: its include folder comes first, so that "geo/QYR_GeoDB.h" is that version's.
#include "bench/peers/former_geodb.h"

#include "geo/QYR_GeoDB.h"

namespace qyr::bench::former {

struct TFormerGeoDB {
  TGeoDB DB{nullptr};
};

TFormerGeoDB* OpenGeoDB(const std::string& Base) {
  auto* d = new TFormerGeoDB;
  d->DB.SetDBName(Base);
  return d;
}

void SetLazyWrite(TFormerGeoDB* DB, bool Value) { DB->DB.SetLazyWrite(Value); }

void DeleteData(TFormerGeoDB* DB, int32_t DbEntry) { DB->DB.DeleteData(DbEntry); }

int32_t NumEntries(const TFormerGeoDB* DB) { return DB->DB.NumEntries(); }

void CloseGeoDB(TFormerGeoDB* DB) { delete DB; }

}  // namespace qyr::bench::former
