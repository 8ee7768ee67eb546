// Scale masks and land names of the vector map object.
#include "vector_access_ctrl.h"

namespace fenric_vector {

HRESULT VectorAccessCtrl::RequestScaleMask(LONG, LONG, LONG, IMapRequestCallback*) { return E_NOTIMPL; }

HRESULT VectorAccessCtrl::RequestLandName(LONG, LONG, LONG, IVectorAccessCtrlCallback*) { return E_NOTIMPL; }

}  // namespace fenric_vector
