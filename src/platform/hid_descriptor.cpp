#include "platform/hid_descriptor.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace tarvik {

namespace {

enum class ItemType : std::uint8_t { Main = 0, Global = 1, Local = 2, Reserved = 3 };

enum MainTag : std::uint8_t {
    kInput = 0x8,
    kOutput = 0x9,
    kCollection = 0xA,
    kFeature = 0xB,
    kEndCollection = 0xC,
};

enum GlobalTag : std::uint8_t {
    kUsagePage = 0x0,
    kReportSize = 0x7,
    kReportId = 0x8,
    kReportCount = 0x9,
    kPush = 0xA,
    kPop = 0xB,
};

enum LocalTag : std::uint8_t { kUsage = 0x0 };

constexpr std::uint8_t kLongItemPrefix = 0xFE;

enum class ReportKind : std::uint8_t { Input, Output, Feature };

constexpr std::uint64_t kMaxReportBits = kMaxHidReportLength * 8;

struct GlobalState {
    std::uint16_t usagePage = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint8_t reportId = 0;
};

struct LocalState {
    // The first Usage item decides a collection's usage; a four-byte usage
    // carries its own page in the upper half.
    std::optional<std::uint32_t> firstUsage;
    bool firstUsageHasPage = false;
};

using ReportKey = std::pair<ReportKind, std::uint8_t>;

class Parser {
  public:
    explicit Parser(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    HidReportDescriptor run() {
        std::size_t position = 0;
        while (position < bytes_.size()) {
            const std::uint8_t prefix = bytes_[position];
            if (prefix == kLongItemPrefix) {
                // Long items (vendor data) carry no report layout; skip them.
                if (position + 3 > bytes_.size()) {
                    return finish(false);
                }
                const std::size_t dataSize = bytes_[position + 1];
                position += 3 + dataSize;
                if (position > bytes_.size()) {
                    return finish(false);
                }
                continue;
            }
            static constexpr std::array<std::size_t, 4> kDataSizes = {0, 1, 2, 4};
            const std::size_t dataSize = kDataSizes[prefix & 0x3];
            if (position + 1 + dataSize > bytes_.size()) {
                return finish(false);
            }
            std::uint32_t data = 0;
            for (std::size_t i = 0; i < dataSize; ++i) {
                data |= static_cast<std::uint32_t>(bytes_[position + 1 + i]) << (8 * i);
            }
            const auto type = static_cast<ItemType>((prefix >> 2) & 0x3);
            const auto tag = static_cast<std::uint8_t>(prefix >> 4);
            switch (type) {
                case ItemType::Main:
                    mainItem(tag);
                    break;
                case ItemType::Global:
                    globalItem(tag, data);
                    break;
                case ItemType::Local:
                    localItem(tag, data, dataSize);
                    break;
                case ItemType::Reserved:
                    break;
            }
            position += 1 + dataSize;
        }
        return finish(depth_ == 0);
    }

  private:
    void mainItem(std::uint8_t tag) {
        switch (tag) {
            case kInput:
                addField(ReportKind::Input);
                break;
            case kOutput:
                addField(ReportKind::Output);
                break;
            case kFeature:
                addField(ReportKind::Feature);
                break;
            case kCollection:
                if (depth_ == 0) {
                    openTopLevelCollection();
                }
                ++depth_;
                break;
            case kEndCollection:
                if (depth_ == 0) {
                    wellFormed_ = false;
                } else {
                    --depth_;
                }
                break;
            default:
                break;
        }
        local_ = LocalState{};
    }

    void globalItem(std::uint8_t tag, std::uint32_t data) {
        switch (tag) {
            case kUsagePage:
                global_.usagePage = static_cast<std::uint16_t>(data);
                break;
            case kReportSize:
                global_.reportSize = data;
                break;
            case kReportCount:
                global_.reportCount = data;
                break;
            case kReportId:
                if (data == 0 || data > 0xFF) {
                    wellFormed_ = false;
                } else {
                    global_.reportId = static_cast<std::uint8_t>(data);
                    usesReportIds_ = true;
                }
                break;
            case kPush:
                stack_.push_back(global_);
                break;
            case kPop:
                if (stack_.empty()) {
                    wellFormed_ = false;
                } else {
                    global_ = stack_.back();
                    stack_.pop_back();
                }
                break;
            default:
                break;
        }
    }

    void localItem(std::uint8_t tag, std::uint32_t data, std::size_t dataSize) {
        if (tag == kUsage && !local_.firstUsage) {
            local_.firstUsage = data;
            local_.firstUsageHasPage = dataSize == 4;
        }
    }

    void openTopLevelCollection() {
        HidTopLevelCollection collection;
        collection.usagePage = global_.usagePage;
        if (local_.firstUsage) {
            collection.usage = static_cast<std::uint16_t>(*local_.firstUsage & 0xFFFF);
            if (local_.firstUsageHasPage) {
                collection.usagePage = static_cast<std::uint16_t>(*local_.firstUsage >> 16);
            }
        }
        collections_.push_back(collection);
        collectionReports_.emplace_back();
    }

    void addField(ReportKind kind) {
        const ReportKey key{kind, global_.reportId};
        std::uint64_t& bits = reportBits_[key];
        const std::uint64_t fieldBits =
            static_cast<std::uint64_t>(global_.reportSize) * global_.reportCount;
        // Saturate just above the limit so that no sum can wrap around.
        bits = std::min(bits + std::min(fieldBits, kMaxReportBits + 1), kMaxReportBits + 1);
        if (depth_ > 0 && !collectionReports_.empty()) {
            collectionReports_.back().insert(key);
        }
    }

    HidReportDescriptor finish(bool complete) {
        HidReportDescriptor result;
        result.usesReportIds = usesReportIds_;
        result.wellFormed = wellFormed_ && complete;
        const std::size_t idByte = usesReportIds_ ? 1 : 0;
        for (std::size_t i = 0; i < collections_.size(); ++i) {
            HidTopLevelCollection collection = collections_[i];
            for (const ReportKey& key : collectionReports_[i]) {
                std::uint64_t bits = reportBits_[key];
                if (bits > kMaxReportBits) {
                    result.wellFormed = false;
                    bits = kMaxReportBits;
                }
                const std::size_t length = std::min<std::size_t>(
                    static_cast<std::size_t>((bits + 7) / 8) + idByte, kMaxHidReportLength);
                std::size_t& longest = key.first == ReportKind::Input ? collection.inputReportLength
                                       : key.first == ReportKind::Output
                                           ? collection.outputReportLength
                                           : collection.featureReportLength;
                longest = std::max(longest, length);
                if (usesReportIds_ && key.second != 0 &&
                    !std::binary_search(collection.reportIds.begin(), collection.reportIds.end(),
                                        key.second)) {
                    collection.reportIds.insert(
                        std::upper_bound(collection.reportIds.begin(), collection.reportIds.end(),
                                         key.second),
                        key.second);
                }
            }
            result.collections.push_back(std::move(collection));
        }
        return result;
    }

    std::span<const std::uint8_t> bytes_;
    GlobalState global_;
    LocalState local_;
    std::vector<GlobalState> stack_;
    int depth_ = 0;
    bool usesReportIds_ = false;
    bool wellFormed_ = true;
    std::vector<HidTopLevelCollection> collections_;
    std::vector<std::set<ReportKey>> collectionReports_;
    std::map<ReportKey, std::uint64_t> reportBits_;
};

}  // namespace

HidReportDescriptor parseHidReportDescriptor(std::span<const std::uint8_t> bytes) {
    return Parser(bytes).run();
}

}  // namespace tarvik
