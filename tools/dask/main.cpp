// Dask: the crossbar control panel, a window of one form over the client library.
#include "dialogs/common/host/host_application.h"
#include "tools/dask/dask_model.h"
#include "tools/dask/tavi_client_api.h"

int main(int argc, char** argv) {
  THostApplication application(argc, argv, "Halcyra Dask");
  TTaviClientApi api;
  TDaskModel form(api);
  return application.Run(form);
}
