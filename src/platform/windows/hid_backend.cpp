// HID devices through the device setup services and hid.dll: every present
// HID interface is one top-level collection with a path of its own.
#include <windows.h>

#include <cfgmgr32.h>
#include <setupapi.h>
// MinGW's HID headers declare C functions without extern "C".
extern "C" {
#include <hidsdi.h>
}

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/system.h"
#include "platform/windows/hid_interface.h"

namespace tarvik {

namespace {

static_assert(kWindowsErrorFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(kWindowsErrorPathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(kWindowsErrorAccessDenied == ERROR_ACCESS_DENIED);
static_assert(kWindowsErrorSharingViolation == ERROR_SHARING_VIOLATION);
static_assert(kWindowsErrorDeviceNotConnected == ERROR_DEVICE_NOT_CONNECTED);

// A generous bound on the interfaces looked at, against a list that never ends.
constexpr DWORD kMaxInterfaces = 4096;

struct HandleCloser {
    void operator()(HANDLE handle) const {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

UniqueHandle makeHandle(HANDLE handle) {
    return UniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

std::wstring widen(const std::string& utf8) {
    const std::u16string text = utf8ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

std::string narrow(const wchar_t* text) {
    const std::wstring wide(text);
    return utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

UniqueHandle openPath(const wchar_t* path, DWORD access, DWORD flags) {
    return makeHandle(CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, flags, nullptr));
}

std::optional<HIDP_CAPS> capsOf(HANDLE handle) {
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!HidD_GetPreparsedData(handle, &preparsed)) {
        return std::nullopt;
    }
    HIDP_CAPS caps{};
    const NTSTATUS status = HidP_GetCaps(preparsed, &caps);
    HidD_FreePreparsedData(preparsed);
    if (status != HIDP_STATUS_SUCCESS) {
        return std::nullopt;
    }
    return caps;
}

// Opens the interface without access rights, which every HID interface
// allows (keyboards and mice too), and reads what it is.
std::optional<HidCollectionInfo> probe(const wchar_t* path) {
    const UniqueHandle handle = openPath(path, 0, 0);
    if (!handle) {
        return std::nullopt;
    }
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    if (!HidD_GetAttributes(handle.get(), &attributes)) {
        return std::nullopt;
    }
    const std::wstring wide(path);
    HidInterfaceReport report;
    report.path.assign(wide.begin(), wide.end());
    report.vendorId = attributes.VendorID;
    report.productId = attributes.ProductID;
    if (const auto caps = capsOf(handle.get())) {
        report.caps = HidInterfaceCaps{caps->UsagePage, caps->Usage, caps->InputReportByteLength,
                                       caps->FeatureReportByteLength};
    }
    return collectionOfInterface(report);
}

// The system's text for an error code, without its line break.
std::string systemText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string result;
    if (length > 0 && text != nullptr) {
        result = narrow(text);
        while (!result.empty() && (result.back() == '\n' || result.back() == '\r' ||
                                   result.back() == ' ' || result.back() == '.')) {
            result.pop_back();
        }
    }
    if (text != nullptr) {
        LocalFree(text);
    }
    return result.empty() ? "error " + std::to_string(error) : result;
}

class WindowsHidConnection : public HidConnection {
  public:
    WindowsHidConnection(UniqueHandle device, HidAccess access, std::size_t inputLength)
        : device_(std::move(device)),
          access_(access),
          inputLength_(inputLength),
          readDone_(makeHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr))),
          wake_(makeHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr))) {}

    bool setFeatureReport(std::span<const std::uint8_t> report) override {
        if (access_ != HidAccess::Write || report.empty()) {
            return false;
        }
        std::vector<std::uint8_t> buffer(report.begin(), report.end());
        return HidD_SetFeature(device_.get(), buffer.data(), static_cast<ULONG>(buffer.size())) !=
               FALSE;
    }

    std::optional<std::vector<std::uint8_t>> readInputReport() override {
        if (access_ != HidAccess::Read || inputLength_ == 0 || !readDone_ || !wake_ || gone_ ||
            interrupted_.load(std::memory_order_acquire)) {
            return std::nullopt;
        }
        std::vector<std::uint8_t> buffer(inputLength_);
        OVERLAPPED overlapped{};
        overlapped.hEvent = readDone_.get();
        ResetEvent(readDone_.get());
        if (!ReadFile(device_.get(), buffer.data(), static_cast<DWORD>(buffer.size()), nullptr,
                      &overlapped) &&
            GetLastError() != ERROR_IO_PENDING) {
            gone_ = true;
            return std::nullopt;
        }
        const HANDLE events[2] = {readDone_.get(), wake_.get()};
        const DWORD woken = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        DWORD count = 0;
        if (woken != WAIT_OBJECT_0) {
            // The read must be over before its buffer and OVERLAPPED go.
            CancelIoEx(device_.get(), &overlapped);
            GetOverlappedResult(device_.get(), &overlapped, &count, TRUE);
            return std::nullopt;
        }
        if (!GetOverlappedResult(device_.get(), &overlapped, &count, FALSE)) {
            // ERROR_DEVICE_NOT_CONNECTED and the like: the device is gone.
            gone_ = true;
            return std::nullopt;
        }
        buffer.resize(count);
        return buffer;
    }

    void interrupt() override {
        interrupted_.store(true, std::memory_order_release);
        SetEvent(wake_.get());
    }

  private:
    UniqueHandle device_;
    HidAccess access_;
    std::size_t inputLength_;
    UniqueHandle readDone_;
    UniqueHandle wake_;  // manual reset: once set, every later read ends at once
    std::atomic<bool> interrupted_{false};
    bool gone_ = false;  // only the reading thread touches it
};

// Arrival and removal of HID interfaces through CM_Register_Notification
// (Windows 8 and later), looked up at run time. Where the system lacks it the
// watch stays silent; the window still learns of the mouse's removal from
// WM_DEVICECHANGE, and a removed device ends every read.
using RegisterNotification = CONFIGRET(WINAPI*)(PCM_NOTIFY_FILTER, PVOID, PCM_NOTIFY_CALLBACK,
                                                PHCMNOTIFICATION);
using UnregisterNotification = CONFIGRET(WINAPI*)(HCMNOTIFICATION);

class InertWatch : public HidWatch {};

class ConfigManagerWatch : public HidWatch {
  public:
    explicit ConfigManagerWatch(HidBackend::ChangeNotice notice) : notice_(std::move(notice)) {}
    ~ConfigManagerWatch() override {
        // Returns once no callback runs any more.
        if (registration_ != nullptr) {
            unregister_(registration_);
        }
    }

    bool start(HMODULE library) {
        auto registerNotification = reinterpret_cast<RegisterNotification>(
            reinterpret_cast<void*>(GetProcAddress(library, "CM_Register_Notification")));
        unregister_ = reinterpret_cast<UnregisterNotification>(
            reinterpret_cast<void*>(GetProcAddress(library, "CM_Unregister_Notification")));
        if (registerNotification == nullptr || unregister_ == nullptr) {
            return false;
        }
        CM_NOTIFY_FILTER filter{};
        filter.cbSize = sizeof filter;
        filter.FilterType = CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE;
        HidD_GetHidGuid(&filter.u.DeviceInterface.ClassGuid);
        return registerNotification(&filter, this, &ConfigManagerWatch::callback, &registration_) ==
               CR_SUCCESS;
    }

  private:
    static DWORD CALLBACK callback(HCMNOTIFICATION, PVOID context, CM_NOTIFY_ACTION action,
                                   PCM_NOTIFY_EVENT_DATA data, DWORD) {
        auto* self = static_cast<ConfigManagerWatch*>(context);
        if (data == nullptr || data->FilterType != CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE) {
            return ERROR_SUCCESS;
        }
        if (action == CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL ||
            action == CM_NOTIFY_ACTION_DEVICEINTERFACEREMOVAL) {
            self->notice_(action == CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL ? HidChange::Arrived
                                                                            : HidChange::Removed,
                          narrow(data->u.DeviceInterface.SymbolicLink));
        }
        return ERROR_SUCCESS;
    }

    HidBackend::ChangeNotice notice_;
    UnregisterNotification unregister_ = nullptr;
    HCMNOTIFICATION registration_ = nullptr;
};

class WindowsHidBackend : public HidBackend {
  public:
    std::vector<HidCollectionInfo> enumerate() override {
        GUID hidGuid;
        HidD_GetHidGuid(&hidGuid);
        const HDEVINFO set =
            SetupDiGetClassDevsW(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
        if (set == INVALID_HANDLE_VALUE) {
            return {};
        }
        std::vector<HidCollectionInfo> list;
        for (DWORD index = 0; index < kMaxInterfaces; ++index) {
            SP_DEVICE_INTERFACE_DATA data{};
            data.cbSize = sizeof data;
            if (!SetupDiEnumDeviceInterfaces(set, nullptr, &hidGuid, index, &data)) {
                if (GetLastError() == ERROR_NO_MORE_ITEMS) {
                    break;
                }
                continue;  // a gap: the interfaces after it are still looked at
            }
            DWORD size = 0;
            SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr);
            if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
                continue;
            }
            std::vector<DWORD> storage((size + sizeof(DWORD) - 1) / sizeof(DWORD));
            auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
            if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, size, nullptr, nullptr)) {
                continue;
            }
            if (auto info = probe(detail->DevicePath)) {
                list.push_back(std::move(*info));
            }
        }
        SetupDiDestroyDeviceInfoList(set);
        return list;
    }

    std::unique_ptr<HidConnection> open(const HidCollectionInfo& collection, HidAccess access,
                                        HidProblem* problem) override {
        const std::wstring path = widen(collection.path);
        UniqueHandle device = access == HidAccess::Read
                                  ? openPath(path.c_str(), GENERIC_READ, FILE_FLAG_OVERLAPPED)
                                  : openPath(path.c_str(), GENERIC_WRITE, 0);
        if (!device) {
            const DWORD error = GetLastError();
            if (problem) {
                *problem = {hidProblemReasonOfWindowsError(error), collection.path,
                            systemText(error)};
            }
            return nullptr;
        }
        // The interface's own figure, in case the list is older than the device.
        std::size_t inputLength = collection.inputReportLength;
        if (const auto caps = capsOf(device.get())) {
            inputLength = caps->InputReportByteLength;
        }
        return std::make_unique<WindowsHidConnection>(std::move(device), access, inputLength);
    }

    std::unique_ptr<HidWatch> watch(ChangeNotice notice) override {
        // From the system folder only, never from beside the program. The
        // module stays loaded for the life of the process.
        const HMODULE library =
            LoadLibraryExW(L"cfgmgr32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (library != nullptr) {
            auto watch = std::make_unique<ConfigManagerWatch>(std::move(notice));
            if (watch->start(library)) {
                return watch;
            }
        }
        return std::make_unique<InertWatch>();
    }
};

}  // namespace

std::unique_ptr<HidBackend> makeSystemHidBackend() {
    return std::make_unique<WindowsHidBackend>();
}

}  // namespace tarvik
