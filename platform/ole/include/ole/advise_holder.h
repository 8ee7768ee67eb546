// Advise holders: the lists of sinks an object keeps for its data changes
// and for its saves, closes and renames, and that it tells in advise order.
//
// Connections are numbered from 1, never reused in a holder's life, and an
// unknown number answers OLE_E_NOCONNECTION. Sinks are told in advise order;
// one advised while others are told waits for the next notification, and one
// unadvised is told nothing more. EnumAdvise gives a snapshot holding its own
// references to the sinks.
//
// The data holder copies each FORMATETC it is given (with its target
// device). SendOnDataChange asks the data object for each sink's format,
// unless the sink asked for no data (ADVF_NODATA); a sink whose format the
// object cannot render is still told of the change, with an empty medium.
// An ADVF_ONLYONCE connection ends after its first notification, and
// ADVF_PRIMEFIRST sends one at once when the sink is added.
#pragma once

#include <ole/data_object.h>

struct IDataAdviseHolder : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x00000110, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IUnknown;
  virtual HRESULT Advise(IDataObject* pDataObject, FORMATETC* pFetc, DWORD advf, IAdviseSink* pAdvise,
                         DWORD* pdwConnection) = 0;
  virtual HRESULT Unadvise(DWORD dwConnection) = 0;
  virtual HRESULT EnumAdvise(IEnumSTATDATA** ppenumAdvise) = 0;
  virtual HRESULT SendOnDataChange(IDataObject* pDataObject, DWORD dwReserved, DWORD advf) = 0;
};

struct IOleAdviseHolder : IUnknown {
  COM_DECLARE_INTERFACE_ID(0x00000111, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
  using base_type = IUnknown;
  virtual HRESULT Advise(IAdviseSink* pAdvise, DWORD* pdwConnection) = 0;
  virtual HRESULT Unadvise(DWORD dwConnection) = 0;
  virtual HRESULT EnumAdvise(IEnumSTATDATA** ppenumAdvise) = 0;
  virtual HRESULT SendOnRename(IMoniker* pmk) = 0;
  virtual HRESULT SendOnSave() = 0;
  virtual HRESULT SendOnClose() = 0;
};

HRESULT CreateDataAdviseHolder(IDataAdviseHolder** ppDAHolder);
HRESULT CreateOleAdviseHolder(IOleAdviseHolder** ppOAHolder);
