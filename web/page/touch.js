// touch.js
