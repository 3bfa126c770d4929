// The seam to the action catalogues of the two foreign products, one
// catalogue per product, reached through the registry ForeignCatalogues().
// Until a product's catalogue is installed its slot holds an empty one: no
// class, no action, no code known.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TForeignActionClass {
  int32_t Code = 0;
  std::u16string DisplayName;
};

struct TForeignAction {
  int32_t ClassCode = 0;
  int32_t Code = 0;
  std::u16string DisplayName;
};

class IForeignActionCatalogue {
 public:
  virtual ~IForeignActionCatalogue() = default;
  // 4096 for Mirrane, 8192 for Plavik: type ids are base + action code,
  // category numbers base + class code.
  virtual int32_t Base() const = 0;
  // In catalogue order.
  virtual std::vector<TForeignActionClass> Classes() const = 0;
  virtual std::vector<TForeignAction> Actions() const = 0;
  // The class of the action code as the product's action library tells it;
  // none when the library does not know the code.
  virtual std::optional<int32_t> ActionClassOf(int32_t actionCode) const = 0;
};

class TEmptyForeignActionCatalogue final : public IForeignActionCatalogue {
 public:
  explicit TEmptyForeignActionCatalogue(int32_t base) : m_base(base) {}
  int32_t Base() const override { return m_base; }
  std::vector<TForeignActionClass> Classes() const override { return {}; }
  std::vector<TForeignAction> Actions() const override { return {}; }
  std::optional<int32_t> ActionClassOf(int32_t) const override { return std::nullopt; }

 private:
  int32_t m_base;
};

class TForeignCatalogues {
 public:
  TForeignCatalogues();
  TForeignCatalogues(const TForeignCatalogues&) = delete;
  TForeignCatalogues& operator=(const TForeignCatalogues&) = delete;

  IForeignActionCatalogue& Mirrane() const { return *m_mirrane; }
  IForeignActionCatalogue& Plavik() const { return *m_plavik; }
  // The catalogue whose numbers hold the type id or category number: Mirrane
  // from 4096 below 8192, Plavik from 8192; none below 4096.
  IForeignActionCatalogue* OfTypeId(int32_t id) const;

  // Puts the catalogue into the slot of its Base(); another base throws
  // std::invalid_argument. The caller keeps it and removes it before it goes.
  void Install(IForeignActionCatalogue& catalogue);
  // Puts the empty catalogue back into the slot of the base.
  void Remove(int32_t base);

 private:
  TEmptyForeignActionCatalogue m_emptyMirrane;
  TEmptyForeignActionCatalogue m_emptyPlavik;
  IForeignActionCatalogue* m_mirrane;
  IForeignActionCatalogue* m_plavik;
};

// The program's registry; the editor and its look-ups read it on the user
// interface thread only.
TForeignCatalogues& ForeignCatalogues();
