PRODUCT REGISTRATION - BY MAIL

Name:      $(User:20)
Phone:     $(User:21)
Postcode:  $(User:22)
