// Lists the products the service offers.
fetch("api/products")
  .then((response) => response.json())
  .then((products) => {
    document.getElementById("products").innerHTML = products
      .map((product) => `<article><h2>${product.name}</h2><p>${product.price}</p></article>`)
      .join("");
  });
